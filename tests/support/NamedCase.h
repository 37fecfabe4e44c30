#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace testing_support {

// A row of a table of test cases that carries its name; gtest and ctest show it.
struct NamedCase {
    const char* Name;
};

inline std::ostream& operator<<(std::ostream& Out, const NamedCase& Case)
{
    return Out << Case.Name;
}

// Names each instantiated case after its row's Name.
struct CaseName {
    template <typename Case>
    std::string operator()(const testing::TestParamInfo<Case>& Info) const
    {
        return Info.param.Name;
    }
};

} // namespace testing_support
