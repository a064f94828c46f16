// Dense IK matrices and their solves; see ik_matrix.h.

#include "engine/scene/ik/ik_matrix.h"

#include "engine/core/memory/memory_allocator.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace jxgl {

namespace {

constexpr SAllocTag kIkTag{18, 0, nullptr};

int RoundUpTo(int value, int multiple) { return (value + multiple - 1) / multiple * multiple; }

} // namespace

IkMatrix::~IkMatrix() { FreeBuffer(m_elements); }

float* IkMatrix::NewBuffer(int capacity) const {
    if (m_allocator == nullptr || capacity <= 0) return nullptr;
    const uint64_t bytes = uint64_t(capacity) * sizeof(float);
    auto* buffer = static_cast<float*>(m_allocator->AllocateAligned(bytes, 16, kIkTag));
    if (buffer != nullptr) std::memset(buffer, 0, bytes);
    return buffer;
}

void IkMatrix::FreeBuffer(float* buffer) const {
    if (buffer != nullptr && m_allocator != nullptr) m_allocator->Free(buffer);
}

bool IkMatrix::Allocate(int rows, int columns, int requestedCapacity) {
    if (rows < 0 || columns < 0) return false;
    const int capacity = std::max({4, rows * columns, requestedCapacity});
    float* buffer = NewBuffer(capacity);
    if (buffer == nullptr) return false;
    Adopt(buffer, rows, columns, capacity);
    return true;
}

void IkMatrix::Adopt(float* buffer, int rows, int columns, int capacity) {
    FreeBuffer(m_elements);
    m_elements = buffer;
    m_rows = rows;
    m_columns = columns;
    m_capacity = capacity;
}

bool IkMatrix::Resize(int rows, int columns) {
    if (rows < 0 || columns < 0) return false;
    if (m_elements == nullptr) return Allocate(rows, columns, 4);
    if (columns == m_columns) {
        if (rows <= m_rows) {
            m_rows = rows;
            return true;
        }
        if (m_capacity < rows * columns) {
            float* buffer = NewBuffer(rows * columns);
            if (buffer == nullptr) return false;
            std::memcpy(buffer, m_elements, sizeof(float) * size_t(m_rows) * size_t(m_columns));
            FreeBuffer(m_elements);
            m_elements = buffer;
            m_capacity = rows * columns;
        } else {
            std::memset(m_elements + m_rows * m_columns, 0, sizeof(float) * size_t(rows - m_rows) * size_t(columns));
        }
        m_rows = rows;
        return true;
    }
    const int capacity = std::max(rows * columns, m_capacity);
    float* buffer = NewBuffer(capacity);
    if (buffer == nullptr) return false;
    const int keepRows = std::min(rows, m_rows);
    const int keepColumns = std::min(columns, m_columns);
    for (int i = 0; i < keepRows; ++i)
        std::memcpy(buffer + i * columns, m_elements + i * m_columns, sizeof(float) * size_t(keepColumns));
    Adopt(buffer, rows, columns, capacity);
    return true;
}

bool IkMatrix::CopyPadded(const IkMatrix& source, int multiple) {
    const int columns = RoundUpTo(source.m_columns, multiple);
    if (&source == this) {
        if (columns == m_columns) return true;
        return Resize(m_rows, columns);
    }
    if (!Allocate(source.m_rows, columns, 0)) return false;
    for (int i = 0; i < source.m_rows; ++i)
        std::memcpy(m_elements + i * columns, source.m_elements + i * source.m_columns,
                    sizeof(float) * size_t(source.m_columns));
    return true;
}

bool IkMatrix::CopyTransposedPadded(const IkMatrix& source, int multiple) {
    if (&source == this) return false;
    const int columns = RoundUpTo(source.m_rows, multiple);
    if (!Allocate(source.m_columns, columns, 0)) return false;
    for (int i = 0; i < source.m_rows; ++i)
        for (int j = 0; j < source.m_columns; ++j) m_elements[j * columns + i] = source.m_elements[i * source.m_columns + j];
    return true;
}

bool IkMatrix::Product(const IkMatrix& a, const IkMatrix& b, bool symmetric) {
    if (b.m_rows != a.m_columns || &a == this || &b == this) return false;
    IkMatrix paddedA(m_allocator);
    IkMatrix paddedB(m_allocator);
    if (!paddedA.CopyPadded(a, 8) || !paddedB.CopyTransposedPadded(b, 8)) return false;
    if (!Allocate(a.m_rows, b.m_columns, 0)) return false;
    const int width = paddedA.m_columns;  // equals paddedB's: both round a's columns up to 8
    for (int i = 0; i < m_rows; ++i) {
        for (int j = symmetric ? i : 0; j < m_columns; ++j) {
            const float* row = paddedA.m_elements + i * width;
            const float* column = paddedB.m_elements + j * width;
            float lanes[8] = {};
            for (int k = 0; k < width; k += 8)
                for (int l = 0; l < 8; ++l) lanes[l] += row[k + l] * column[k + l];
            float sum = 0.0f;
            for (float lane : lanes) sum += lane;
            At(i, j) = sum;
            if (symmetric && j < m_rows && i < m_columns) At(j, i) = sum;
        }
    }
    return true;
}

bool IkMatrix::Multiply(const IkMatrix& a, const IkMatrix& b) { return Product(a, b, false); }

bool IkMatrix::MultiplySymmetric(const IkMatrix& a, const IkMatrix& b) { return Product(a, b, true); }

float IkMatrix::Norm() const {
    float sum = 0.0f;
    for (int i = 0; i < m_rows; ++i) sum += m_elements[i] * m_elements[i];
    return std::sqrt(sum);
}

void IkMatrix::DotRows(int firstRow, const float* vector, uint32_t flags, float out[3]) const {
    out[0] = out[1] = out[2] = 0.0f;
    int row = firstRow;
    for (int k = 0; k < 3; ++k) {
        if ((flags & (1u << k)) == 0) continue;
        float sum = 0.0f;
        for (int j = 0; j < m_columns; ++j) sum += At(row, j) * vector[j];
        out[k] = sum;
        ++row;
    }
}

void IkMatrix::SetProjectedColumn(int firstRow, int column, uint32_t flags, const float frame[3][4], const float v[3]) {
    int row = firstRow;
    for (int k = 0; k < 3; ++k) {
        if ((flags & (1u << k)) == 0) continue;
        At(row, column) = frame[k][0] * v[0] + frame[k][1] * v[1] + frame[k][2] * v[2];
        ++row;
    }
}

IkLuSolver::~IkLuSolver() {
    if (m_pivots != nullptr) m_lu.Allocator()->Free(m_pivots);
}

bool IkLuSolver::Decompose(const IkMatrix& a) {
    const int n = a.Rows();
    if (n != a.Columns() || n <= 0) return false;
    if (!m_lu.CopyPadded(a, 1)) return false;
    IMemoryAllocator* allocator = m_lu.Allocator();
    if (m_pivots != nullptr) allocator->Free(m_pivots);
    m_pivots = static_cast<int*>(allocator->AllocateAligned(sizeof(int) * size_t(n), 16, kIkTag));
    IkMatrix scale(allocator);
    if (m_pivots == nullptr || !scale.Allocate(n, 1, 4)) return false;
    m_order = n;
    for (int i = 0; i < n; ++i) {
        float largest = 0.0f;
        for (int j = 0; j < n; ++j) largest = std::max(largest, std::fabs(m_lu.At(i, j)));
        if (largest == 0.0f) return false;
        scale.At(i, 0) = 1.0f / largest;
    }
    m_parity = 1.0f;
    for (int j = 0; j < n; ++j) {
        int p = j;
        float best = std::fabs(m_lu.At(j, j)) * scale.At(j, 0);
        for (int r = j + 1; r < n; ++r) {
            const float value = std::fabs(m_lu.At(r, j)) * scale.At(r, 0);
            if (value > best) {
                best = value;
                p = r;
            }
        }
        if (p != j) {
            for (int l = 0; l < n; ++l) std::swap(m_lu.At(p, l), m_lu.At(j, l));
            m_parity = -m_parity;
            scale.At(p, 0) = scale.At(j, 0);
        }
        m_pivots[j] = p;
        if (m_lu.At(j, j) == 0.0f) m_lu.At(j, j) = 1e-20f;
        for (int k = j + 1; k < n; ++k) {
            const float factor = m_lu.At(k, j) / m_lu.At(j, j);
            m_lu.At(k, j) = factor;
            for (int l = j + 1; l < n; ++l) m_lu.At(k, l) -= factor * m_lu.At(j, l);
        }
    }
    return true;
}

bool IkLuSolver::Solve(const IkMatrix& b, IkMatrix& x) const {
    const int n = m_order;
    if (n == 0 || b.Rows() != n || x.Rows() != n || &b == &x) return false;
    for (int i = 0; i < n; ++i) x.At(i, 0) = b.At(i, 0);
    int ii = 0;
    for (int i = 0; i < n; ++i) {
        const int p = m_pivots[i];
        float sum = x.At(p, 0);
        x.At(p, 0) = x.At(i, 0);
        if (ii != 0) {
            for (int j = ii - 1; j < i; ++j) sum -= m_lu.At(i, j) * x.At(j, 0);
        } else if (sum != 0.0f) {
            ii = i + 1;
        }
        x.At(i, 0) = sum;
    }
    for (int i = n - 1; i >= 0; --i) {
        float sum = x.At(i, 0);
        for (int j = i + 1; j < n; ++j) sum -= m_lu.At(i, j) * x.At(j, 0);
        x.At(i, 0) = sum / m_lu.At(i, i);
    }
    return true;
}

bool SolveSor(const IkMatrix& a, const IkMatrix& b, IkMatrix& x, bool useInitial) {
    const int n = a.Rows();
    if (a.Columns() != n || b.Rows() != n || x.Rows() != n) return false;
    IkMatrix padded(a.Allocator());
    IkMatrix working(a.Allocator());
    if (!padded.CopyPadded(a, 8) || !working.Allocate(RoundUpTo(std::max(n, 1), 8), 1, 0)) return false;
    if (useInitial)
        for (int i = 0; i < n; ++i) working.At(i, 0) = x.At(i, 0);
    for (int sweep = 0; sweep < 10; ++sweep) {
        for (int i = 0; i < n; ++i) {
            const float diagonal = padded.At(i, i);
            if (diagonal == 0.0f) continue;  // no equation to relax against
            float dot = 0.0f;
            for (int j = 0; j < padded.Columns(); ++j) dot += padded.At(i, j) * working.At(j, 0);
            working.At(i, 0) += 1.5f / diagonal * (b.At(i, 0) - dot);
        }
    }
    for (int i = 0; i < n; ++i) x.At(i, 0) = working.At(i, 0);
    return true;
}

bool SolveWeightedDampedLeastSquares(IkSolveSettings& settings, const IkMatrix& jacobian, const float* weights,
                                     const uint8_t* enabled, int enabledCount, const IkMatrix& rhs, float* out) {
    IMemoryAllocator* allocator = jacobian.Allocator();
    const int r = jacobian.Rows();
    const int dofs = jacobian.Columns();
    if (rhs.Rows() != r || enabledCount < 0 || enabledCount > dofs || settings.previousSolution == nullptr) return false;
    IkMatrix gathered(allocator);
    IkMatrix weighted(allocator);
    IkMatrix system(allocator);
    IkMatrix y(allocator);
    IkMatrix x(allocator);
    if (!gathered.Allocate(r, enabledCount, 0) || !weighted.Allocate(enabledCount, r, 0)) return false;
    int m = 0;
    for (int d = 0; d < dofs; ++d) {
        if (enabled[d] == 0) continue;
        if (m == enabledCount) return false;
        if (!(weights[d] > 0.0f)) return false;  // a DOF needs a positive weight to divide by
        for (int i = 0; i < r; ++i) {
            gathered.At(i, m) = jacobian.At(i, d);
            weighted.At(m, i) = jacobian.At(i, d) / weights[d];
        }
        ++m;
    }
    if (m != enabledCount) return false;
    if (!system.MultiplySymmetric(gathered, weighted)) return false;
    const float norm = rhs.Norm();
    const float lambda = norm != 0.0f ? std::pow(norm / (2.0f * 3.14159265f * settings.dampingScale), 2.0f) : 0.0f;
    for (int i = 0; i < r; ++i) system.At(i, i) += lambda;
    if (!y.Allocate(r, 1, 0)) return false;
    if (settings.solverMode == 1) {
        IkLuSolver lu(allocator);
        if (lu.Decompose(system)) lu.Solve(rhs, y);
    } else if (settings.solverMode == 0) {
        IkMatrix& previous = *settings.previousSolution;
        if (previous.Rows() == r && previous.Columns() == 1)
            for (int i = 0; i < r; ++i) y.At(i, 0) = previous.At(i, 0);
        SolveSor(system, rhs, y, true);
    }
    if (!settings.previousSolution->Resize(r, 1)) return false;
    for (int i = 0; i < r; ++i) settings.previousSolution->At(i, 0) = y.At(i, 0);
    if (!x.Multiply(weighted, y)) return false;
    m = 0;
    for (int d = 0; d < dofs; ++d) out[d] = enabled[d] != 0 ? x.At(m++, 0) : 0.0f;
    return true;
}

} // namespace jxgl
