// Tests of engine/script/math/install_math_host_functions.cpp: every math body lands on the
// table row of its name, and the rows the math library owns all have a body.

#include "engine/script/math/install_math_host_functions.h"

#include "engine/script/code/script_type_install.h"
#include "engine/script/host/host_function_registry.h"
#include "engine/script/host/host_function_table.h"
#include "tests/engine/script/math/math_call_harness.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace install_math_host_functions_test {

namespace {

TEST(InstallMathHostFunctions, EveryBodyMatchesARowAndEveryMathRowHasABody) {
    std::set<std::string> bodies;
    for (const auto& f : quon::script_math::MathHostFunctions()) {
        EXPECT_NE(f.body, nullptr) << f.name;
        EXPECT_TRUE(bodies.insert(f.name).second) << f.name << " twice";
    }
    // The rows from quon::dbg::Trace up to quon::math::FloatFCurve, and FloatFCurveArray.
    std::set<std::string> owned;
    bool inRange = true;
    for (const quon::SHostFunctionRow& row : quon::HostFunctionTable()) {
        const std::string name = row.fullName;
        if (inRange) owned.insert(name);
        if (name == "quon::math::FloatFCurve") inRange = false;
        if (name == "quon::math::FloatFCurveArray") owned.insert(name);
    }
    EXPECT_EQ(owned.size(), 232u);
    std::set<std::string> rows;
    for (const quon::SHostFunctionRow& row : quon::HostFunctionTable()) rows.insert(row.fullName);
    for (const std::string& name : bodies) EXPECT_TRUE(rows.count(name)) << name << " has no row";
    for (const std::string& name : owned) EXPECT_TRUE(bodies.count(name)) << name << " has no body";
    // Installing puts each body on its row (before any row's type info is built).
    EXPECT_EQ(quon::script_math::InstallMathHostFunctions(), bodies.size());
}

TEST(InstallMathHostFunctions, TheStartupInstallPutsTheBodiesIntoTheRowsTypeInfos) {
    quon::InstallScriptTypeRegistrationSteps();
    for (const auto& f : quon::script_math::MathHostFunctions()) {
        for (const quon::SHostFunctionRow& row : quon::HostFunctionTable()) {
            if (std::string(row.fullName) == f.name) {
                EXPECT_EQ(row.TypeInfo()->GetCallback(), f.body) << f.name;
            }
        }
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Each body called with its row's letters: a count of 1 and handles naming no array. Every
// call must end without a fault and push exactly the row's fixed results (its defaults).

namespace {

TEST(InstallMathHostFunctions, EveryBodyAnswersItsRowsLettersWithDefaults) {
    test::MathHarness h;
    for (const auto& f : quon::script_math::MathHostFunctions()) {
        const quon::SHostFunctionRow* row = nullptr;
        for (const quon::SHostFunctionRow& candidate : quon::HostFunctionTable()) {
            if (std::string(candidate.fullName) == f.name) row = &candidate;
        }
        ASSERT_NE(row, nullptr) << f.name;
        const std::string letters = row->signatureCode;
        const size_t split = letters.find('_');
        const std::string inputs = letters.substr(0, split), outputs = letters.substr(split + 1);
        if (inputs.find_first_of("rs") != std::string::npos) continue;  // struct and text rows: own tests
        std::vector<test::MathArg> args;
        for (size_t k = 0; k < inputs.size(); ++k) {
            const char l = inputs[k];
            if (l == 'i') args.push_back(test::I(k == 0 ? 1 : 8));   // count 1; handle 8 names nothing
            else if (l == 'd' || l == 'f') args.push_back(test::D(0.5f));
            else if (l == 'b') args.push_back(test::B(true));
        }
        SCOPED_TRACE(f.name);
        const test::MathResult r = h.Call(f.name, args);
        EXPECT_TRUE(r.ok);
        if (outputs.find('*') == std::string::npos) {
            EXPECT_EQ(r.values.size(), outputs.size());
        }
    }
}

}  // namespace

}  // namespace install_math_host_functions_test
