// The GL backend's queries: events as fences, timestamps, occlusion and pipeline statistics.

#include "platform/gpu/gl_device_internal.h"

namespace platform::gpu {

namespace gl_detail {

HResult Device::CreateQuery(QueryType type, GpuQuery** out) {
    if (out == nullptr) return E_INVALIDARG;
    auto* q = new Query(this, type);
    if (type == QueryType::Timestamp || type == QueryType::Occlusion) {
        m_core->thread.Call([&] { glCreateQueries(type == QueryType::Timestamp ? GL_TIMESTAMP : GL_SAMPLES_PASSED, 1, &q->name); });
    } else if (type == QueryType::PipelineStatistics && m_pipelineStatistics) {
        m_core->thread.Call([&] {
            // Named now, typed by their first Begin (some drivers make no such query ahead).
            glGenQueries(11, q->counters);
        });
    }
    *out = q;
    return S_OK;
}

void Context::Begin(GpuQuery* query) {
    auto* q = static_cast<Query*>(query);
    if (q == nullptr) return;
    Ref<Query> r(q);
    if (q->Type() == QueryType::Occlusion) {
        Emit([r] { glBeginQuery(GL_SAMPLES_PASSED, r->name); });
    } else if (q->Type() == QueryType::PipelineStatistics && q->counters[0] != 0) {
        Emit([r] {
            for (size_t i = 0; i < 11; ++i) glBeginQuery(kStatisticsTargets[i], r->counters[i]);
        });
    }
}

void Context::End(GpuQuery* query) {
    auto* q = static_cast<Query*>(query);
    if (q == nullptr) return;
    Ref<Query> r(q);
    Emit([r] {
        switch (r->Type()) {
        case QueryType::Event:
            if (r->fence != nullptr) glDeleteSync(r->fence);
            r->fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
            break;
        case QueryType::Timestamp: glQueryCounter(r->name, GL_TIMESTAMP); break;
        case QueryType::Occlusion: glEndQuery(GL_SAMPLES_PASSED); break;
        case QueryType::PipelineStatistics:
            if (r->counters[0] != 0) {
                for (GLenum target : kStatisticsTargets) glEndQuery(target);
            }
            break;
        default: break;
        }
        r->issued = true;
    });
}

HResult Context::GetData(GpuQuery* query, void* data, uint32_t size, uint32_t) {
    auto* q = static_cast<Query*>(query);
    if (q == nullptr || !m_immediate) return kErrorInvalidCall;
    HResult hr = S_FALSE;
    Ref<Query> r(q);
    m_device->Thread().Call([&] {
        if (!r->issued) return;  // nothing to wait for yet
        switch (r->Type()) {
        case QueryType::Event: {
            const GLenum status = glClientWaitSync(r->fence, GL_SYNC_FLUSH_COMMANDS_BIT, 0);
            if (status == GL_TIMEOUT_EXPIRED) return;
            hr = S_OK;
            if (data != nullptr && size >= 4) *static_cast<uint32_t*>(data) = 1;
            return;
        }
        case QueryType::TimestampDisjoint: {
            hr = S_OK;
            TimestampDisjoint answer{1000000000ull, 0};  // GL timestamps are nanoseconds
            if (data != nullptr && size >= sizeof answer) std::memcpy(data, &answer, sizeof answer);
            return;
        }
        case QueryType::PipelineStatistics: {
            // Without the driver's counters every count answers zero.
            uint64_t values[11] = {};
            if (r->counters[0] != 0) {
                GLuint ready = 0;
                glGetQueryObjectuiv(r->counters[10], GL_QUERY_RESULT_AVAILABLE, &ready);
                if (ready == 0) {
                    glFlush();
                    return;
                }
                for (size_t i = 0; i < 11; ++i) glGetQueryObjectui64v(r->counters[i], GL_QUERY_RESULT, &values[i]);
            }
            hr = S_OK;
            if (data != nullptr && size >= sizeof(PipelineStatistics)) std::memcpy(data, values, sizeof values);
            return;
        }
        default: {
            GLuint ready = 0;
            glGetQueryObjectuiv(r->name, GL_QUERY_RESULT_AVAILABLE, &ready);
            if (ready == 0) {
                glFlush();
                return;
            }
            GLuint64 value = 0;
            glGetQueryObjectui64v(r->name, GL_QUERY_RESULT, &value);
            hr = S_OK;
            if (data != nullptr && size >= 8) std::memcpy(data, &value, 8);
        }
        }
    });
    return hr;
}

} // namespace gl_detail

} // namespace platform::gpu
