// The depth check counts brackets outside strings only, whatever a string holds.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/JsonLimits.h"

using namespace tb;

namespace {

TEST(JsonLimits, DepthCountsBracketsOutsideStringsOnly) {
    struct Case {
        const char* text;
        bool refused;
    } cases[] = {
        {R"([[[1]]])", true},                      // one level too deep for a limit of 2
        {R"([["[[[[", "{{{{"]])", false},         // brackets inside strings
        {R"([["a\"[[[[", "\\"], "b"])", false},   // an escaped quote does not end the string
        {R"([["\\"], [[0]]])", true},              // an escaped backslash does: the brackets after it count
        {R"([[1], [2], [3]])", false},             // closing brackets give the depth back
        {R"(["never closed [[[[[)", false},        // unterminated: left to the parser
        {R"(["ends in an escape \)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string why = json_limits::Check(c.text, 1000, 2);
        EXPECT_EQ(!why.empty(), c.refused) << why;
        if (c.refused) {
            EXPECT_NE(why.find("nested deeper than 2"), std::string::npos);
        }
    }
    EXPECT_NE(json_limits::Check(std::string(20, ' '), 10, 2).find("larger than 10"), std::string::npos);
}

}  // namespace
