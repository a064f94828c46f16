// FCurve objects: reading the ByteCode cells, evaluation at, between and outside keys for
// every interpolation, the refusals of malformed data, and sampling through object records.

#include "engine/core/data/curve/curve_object.h"

#include "engine/core/memory/memory_allocator.h"
#include "tests/engine/core/quon_system_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace curve_object_test {

namespace {

using quon::CFCurveObject;

// Builds ByteCode: every cell followed by its zero byte.
class ByteCode {
public:
    ByteCode& Cells(std::initializer_list<std::string> cells) {
        for (const std::string& cell : cells) {
            m_bytes.insert(m_bytes.end(), cell.begin(), cell.end());
            m_bytes.push_back(0);
        }
        return *this;
    }
    ByteCode& Header(int keys, double def, double min, const std::string& max) {
        return Cells({"h", std::to_string(keys), "x", "0", Num(def), Num(min), max, "0", "x", "\n"});
    }
    // Kind 0: time, value, handles, interpolation (0 keeps the current one).
    ByteCode& Key0(double t, double v, int interpolation, double rdt = 0, double rdv = 0, double ldt = 0, double ldv = 0) {
        return Cells({"0", Num(t), Num(v), Num(rdt), Num(rdv), Num(ldt), Num(ldv), "x", std::to_string(interpolation), "\n"});
    }
    ByteCode& Key1(double t, double v) { return Cells({"1", Num(t), Num(v), ""}); }
    ByteCode& Key2(double t, double out, double in, int interpolation) {
        return Cells({"2", Num(t), Num(out), Num(in), "0", "0", "0", "0", "x", std::to_string(interpolation), ""});
    }
    ByteCode& Key3(double t, double out, double in) { return Cells({"3", Num(t), Num(out), Num(in), ""}); }
    const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }

    static std::string Num(double v) {
        char text[64];
        std::snprintf(text, sizeof(text), "%.17g", v);
        return text;
    }

private:
    std::vector<std::uint8_t> m_bytes;
};

class CurveObjectTest : public ::testing::Test {
protected:
    CFCurveObject* Create(const ByteCode& code) {
        CFCurveObject* curve = quon::CreateFCurve(code.Bytes().data(), code.Bytes().size(), &services.Allocator());
        if (curve != nullptr) curves.push_back(curve);
        return curve;
    }
    void TearDown() override {
        for (CFCurveObject* curve : curves) quon::DestroyFCurve(curve, &services.Allocator());
    }

    test::ServicesInBlock services{std::size_t{4} << 20};
    std::vector<CFCurveObject*> curves;
};

double Bezier(double v0, double v1, double v2, double v3, double t) {
    const double s = 1 - t;
    return s * s * s * v0 + 3 * s * s * t * v1 + 3 * s * t * t * v2 + t * t * t * v3;
}

TEST_F(CurveObjectTest, EvaluatesAtBetweenAndOutsideKeys) {
    struct Case {
        const char* what;
        ByteCode code;
        double x;
        double expected;
    };
    const std::vector<Case> cases = {
        {"no keys: default", ByteCode().Header(0, 0.25, 0, "1"), 3, 0.25},
        {"no keys: default above the maximum", ByteCode().Header(0, 5, 0, "1"), 0, 1},
        {"no keys: default below the minimum", ByteCode().Header(0, -2, -1, "1"), 0, -1},
        {"before the first key: its outgoing value", ByteCode().Header(2, 0, -10, "10").Key3(1, 4, -4).Key0(2, 6, 2), 0, 4},
        {"after the last key: its incoming value", ByteCode().Header(2, 0, -10, "10").Key0(1, 4, 2).Key3(2, 6, -3), 9, -3},
        {"outside keys still clamped", ByteCode().Header(1, 0, 0, "1").Key0(1, 7, 2), -5, 1},
        {"at an inner key: its outgoing value", ByteCode().Header(3, 0, -10, "10").Key3(0, 1, 2).Key3(1, 3, 4).Key3(2, 5, 6), 1, 3},
        {"at the last key: its incoming value", ByteCode().Header(2, 0, -10, "10").Key3(0, 1, 2).Key3(1, 3, 4), 1, 4},
        {"hold", ByteCode().Header(2, 0, 0, "10").Key0(0, 3, 1).Key0(2, 9, 0), 1.9, 3},
        {"linear", ByteCode().Header(2, 0, 0, "10").Key0(0, 0, 2).Key0(2, 10, 0), 1, 5},
        {"linear, maximum left out", ByteCode().Header(2, 0, 0, "").Key0(0, 0, 2).Key0(2, 10, 0), 1, 1},
        {"linear ends at the incoming value", ByteCode().Header(2, 0, -10, "10").Key2(0, 2, 0, 2).Key3(4, 9, 6), 3, 5},
        {"kind 1 carries the interpolation before it",
         ByteCode().Header(3, 0, 0, "10").Key0(0, 0, 2).Key1(2, 4).Key0(4, 8, 0), 3, 6},
        {"unknown interpolation gives no value", ByteCode().Header(2, 0, -10, "10").Key0(0, 5, 7).Key0(2, 9, 0), 1, 0},
        {"unsorted keys use the segment before the first later key",
         ByteCode().Header(3, 0, -10, "10").Key0(0, 0, 2).Key0(5, 10, 0).Key0(2, 4, 0), 3, 6},
    };
    for (const Case& c : cases) {
        CFCurveObject* curve = Create(c.code);
        ASSERT_NE(curve, nullptr) << c.what;
        EXPECT_NEAR(quon::EvaluateFCurve(curve, c.x), c.expected, 1e-9) << c.what;
    }
}

TEST_F(CurveObjectTest, BezierWithLinearTimeHandlesEvaluatesAtTheTimeFraction) {
    // Handles at one and two thirds of the segment in time: x(t) is linear.
    CFCurveObject* curve = Create(ByteCode().Header(2, 0, -100, "100").Key0(0, 1, 3, 1, 6).Key0(3, 2, 0, 0, 0, -1, -5));
    ASSERT_NE(curve, nullptr);
    for (double x : {0.3, 1.0, 1.5, 2.9}) {
        EXPECT_NEAR(quon::EvaluateFCurve(curve, x), Bezier(1, 7, -3, 2, x / 3), 1e-9) << x;
    }
}

TEST_F(CurveObjectTest, BezierWithBentTimeHandlesSolvesForTheParameter) {
    // Time control points 0, 0.2, 2.9, 3: x(t) bends, so t must be solved from x.
    CFCurveObject* curve = Create(ByteCode().Header(2, 0, -100, "100").Key0(0, 0, 3, 0.2, 4).Key0(3, 10, 0, 0, 0, -0.1, 0));
    ASSERT_NE(curve, nullptr);
    for (double t : {0.05, 0.3, 0.5, 0.8, 0.99}) {
        const double x = Bezier(0, 0.2, 2.9, 3, t);
        EXPECT_NEAR(quon::EvaluateFCurve(curve, x), Bezier(0, 4, 10, 10, t), 1e-6) << t;
    }
}

TEST_F(CurveObjectTest, BezierMatchesABisectionForAnyMonotoneHandles) {
    // Time handles inside the segment make x(t) monotone, so t is unique; every root case of
    // the solver (one, double and three real roots, quadratic, linear) is met on the way.
    std::uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return double(seed >> 8) / double(1u << 24);
    };
    for (int i = 0; i < 300; ++i) {
        const double length = 0.5 + 4 * next();
        const double rdt = length * next();
        const double ldt = -length * next();
        const double rdv = 10 * next() - 5;
        const double ldv = 10 * next() - 5;
        CFCurveObject* curve = Create(ByteCode().Header(2, 0, -1e9, "1e9").Key0(1, 2, 3, rdt, rdv).Key0(1 + length, -3, 0, 0, 0, ldt, ldv));
        ASSERT_NE(curve, nullptr);
        const double x = 1 + length * (0.02 + 0.96 * next());
        double low = 0;
        double high = 1;
        for (int k = 0; k < 80; ++k) {
            const double mid = (low + high) / 2;
            (Bezier(1, 1 + rdt, 1 + length + ldt, 1 + length, mid) < x ? low : high) = mid;
        }
        EXPECT_NEAR(quon::EvaluateFCurve(curve, x), Bezier(2, 2 + rdv, -3 + ldv, -3, low), 1e-3)
            << "case " << i << ": length " << length << " handles " << rdt << ", " << ldt << " at " << x;
    }
}

TEST_F(CurveObjectTest, FiveKeysOrMoreKeepPackedTimesAndEvaluateTheSame) {
    ByteCode four = ByteCode().Header(4, 0, 0, "100");
    ByteCode five = ByteCode().Header(5, 0, 0, "100");
    for (int i = 0; i < 5; ++i) {
        if (i < 4) four.Key0(i, i * i, 2);
        five.Key0(i, i * i, 2);
    }
    CFCurveObject* small = Create(four);
    CFCurveObject* large = Create(five);
    ASSERT_NE(small, nullptr);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(small->GetPackedTimes(), nullptr);
    ASSERT_NE(large->GetPackedTimes(), nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(large->GetPackedTimes()) % 64, 0u);
    EXPECT_FLOAT_EQ(large->GetDuration(), 4.0f);
    for (double x : {-1.0, 0.5, 2.5, 3.0}) EXPECT_DOUBLE_EQ(quon::EvaluateFCurve(small, x), quon::EvaluateFCurve(large, x));
    EXPECT_DOUBLE_EQ(quon::EvaluateFCurve(large, 3.5), 12.5);
}

TEST_F(CurveObjectTest, ReadsTheHeaderAndTheInterfaceWord) {
    CFCurveObject* curve = Create(ByteCode().Header(1, 0.5, -2, "3").Key1(-1, 2));
    ASSERT_NE(curve, nullptr);
    EXPECT_DOUBLE_EQ(curve->GetDefault(), 0.5);
    EXPECT_DOUBLE_EQ(curve->GetMinimum(), -2);
    EXPECT_DOUBLE_EQ(curve->GetMaximum(), 3);
    EXPECT_FLOAT_EQ(curve->GetDuration(), 0.0f) << "a last key before 0 gives no duration";
    const quon::SFCurveKey& key = curve->GetKeys()[0];
    EXPECT_EQ(key.interpolation, quon::kFCurveHold);
    EXPECT_DOUBLE_EQ(key.rightDt, 0.00001);
    EXPECT_DOUBLE_EQ(key.leftDt, -0.00001);
    EXPECT_EQ(curve->GetFirstCount(), 1u);
    EXPECT_EQ(curve->GetSecondCount(), 0u);
    EXPECT_TRUE(curve->GetFirstFlag());
    EXPECT_TRUE(curve->GetSecondFlag());
}

TEST_F(CurveObjectTest, MalformedByteCodeIsRefusedKeepingNothing) {
    std::vector<std::uint8_t> unterminated = ByteCode().Header(1, 0, 0, "1").Key1(0, 1).Bytes();
    unterminated.pop_back();
    std::vector<std::uint8_t> cutHeader = ByteCode().Header(0, 0, 0, "1").Bytes();
    cutHeader.resize(cutHeader.size() - 3);
    const std::vector<std::pair<const char*, std::vector<std::uint8_t>>> cases = {
        {"no bytes", {}},
        {"header cut short", cutHeader},
        {"header without its line end", ByteCode().Cells({"h", "0", "x", "0", "0", "0", "1", "0", "x", "y"}).Bytes()},
        {"fewer rows than keys", ByteCode().Header(2, 0, 0, "1").Key1(0, 1).Bytes()},
        {"last cell without its zero byte", unterminated},
        {"kind 0 closed by an empty cell", ByteCode().Header(1, 0, 0, "1").Cells({"0", "0", "0", "0", "0", "0", "0", "x", "0", ""}).Bytes()},
        {"kind 1 closed by a line end", ByteCode().Header(1, 0, 0, "1").Cells({"1", "0", "0", "\n"}).Bytes()},
        {"unknown row kind", ByteCode().Header(1, 0, 0, "1").Cells({"4", "0", "0", ""}).Bytes()},
        {"key count the bytes cannot hold", ByteCode().Header(2147483647, 0, 0, "1").Key1(0, 1).Bytes()},
    };
    const std::uint64_t used = services.Allocator().GetUsedSize();
    for (const auto& [what, bytes] : cases) {
        EXPECT_EQ(quon::CreateFCurve(bytes.data(), bytes.size(), &services.Allocator()), nullptr) << what;
        EXPECT_EQ(services.Allocator().GetUsedSize(), used) << what;
    }
}

TEST(CurveConcurrencyTest, OneCurveEvaluatesFromManyThreads) {
    test::ServicesInBlock services;
    const std::vector<std::uint8_t> code = ByteCode().Header(2, 0, 0, "10").Key0(0, 0, 2).Key0(2, 10, 0).Bytes();
    CFCurveObject* curve = quon::CreateFCurve(code.data(), code.size(), &services.Allocator());
    ASSERT_NE(curve, nullptr);
    std::vector<std::thread> threads;
    std::vector<int> wrong(4, 0);
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&, i] {
            for (int k = 0; k < 2000; ++k) {
                if (quon::EvaluateFCurve(curve, 1.0) != 5.0) ++wrong[i];
            }
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
    quon::DestroyFCurve(curve, &services.Allocator());
}

// --- the object type ---------------------------------------------------------------------

class CurveTypeTest : public ::testing::Test {
protected:
    void SetUp() override { fixture.Register({&fixture.root, &fixture.object, &fixture.thing, &dataFolder, &curveType}); }

    quon::CObjectRecord* CreateCurve(const ByteCode& code) {
        const quon::PropertyValue value{quon::MakeTypeCode(quon::E_PropertyUInt8, std::uint32_t(code.Bytes().size())),
                                        quon::kFCurveByteCodeHash, "ByteCode", 0, code.Bytes().data()};
        const quon::PropertyValueList list{1, &value};
        return fixture.system->CreateObject(nullptr, &curveType, &list, 0);
    }

    test::TestType dataFolder{"Data", quon::kAnimationDataTypeHash, {quon::kObjectTypeHash}};
    quon::CFCurveTypeInfo curveType;
    test::QuonSystemFixture fixture;
};

TEST_F(CurveTypeTest, CurveObjectsAreReadyAtOnceAndSampleClampedTimes) {
    quon::CObjectRecord* record = CreateCurve(ByteCode().Header(2, 0, 0, "10").Key0(1, 2, 2).Key0(3, 8, 0));
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->IsReady());
    quon::CQuonSystem* system = fixture.system.get();
    EXPECT_FLOAT_EQ(quon::EvaluateCurveObject(system, 2.0f, record, -1.0f), 5.0f);
    EXPECT_FLOAT_EQ(quon::EvaluateCurveObject(system, -4.0f, record, -1.0f), 2.0f) << "sampled at 0";
    EXPECT_FLOAT_EQ(quon::EvaluateCurveObject(system, 99.0f, record, -1.0f), 8.0f) << "sampled at the duration";
    EXPECT_FLOAT_EQ(quon::EvaluateCurveObject(system, 1.0f, nullptr, -1.0f), -1.0f);

    quon::CObjectRecord* thing = system->CreateObject(nullptr, &fixture.thing, nullptr, 0);
    ASSERT_NE(thing, nullptr);
    EXPECT_FLOAT_EQ(quon::EvaluateCurveObject(system, 1.0f, thing, -1.0f), -1.0f) << "not a curve";
    thing->Release(nullptr, system);

    const std::uint64_t used = fixture.services.Allocator().GetUsedSize();
    record->Release(nullptr, system);
    EXPECT_LT(fixture.services.Allocator().GetUsedSize(), used);
}

TEST_F(CurveTypeTest, CreationFailsWithoutUsableByteCode) {
    EXPECT_EQ(fixture.system->CreateObject(nullptr, &curveType, nullptr, 0), nullptr);
    EXPECT_EQ(CreateCurve(ByteCode().Header(1, 0, 0, "1")), nullptr);
    const char* name = nullptr;
    EXPECT_STREQ(*curveType.GetName(&name), "FCurve");
    quon::PropertyDescriptor descriptor;
    ASSERT_EQ(curveType.GetDescriptors(&descriptor, 1, 0), 1u);
    EXPECT_EQ(descriptor.typeCode, 0x1000000u);
    EXPECT_EQ(descriptor.nameHash, quon::TypePathHash("ByteCode"));
}

} // namespace

}  // namespace curve_object_test
