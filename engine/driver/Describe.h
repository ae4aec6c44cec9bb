#pragma once
// What a component shows of itself when the driver dumps its node. A
// component opts in by also deriving from DescribedInReport:
//
//   class Text : public Behaviour, public DescribedInReport {
//       void DescribeForReport(ReportFields& out) const override { out.Text(text); }
//   };
//
// Header only, so any module can use it without linking the driver.
#include <string_view>

namespace tb {

class ReportFields {
public:
    virtual ~ReportFields() = default;
    // The node's visible text ("text" of the node entry).
    virtual void Text(std::string_view text) = 0;
    virtual void Bool(std::string_view name, bool value) = 0;
    virtual void Int(std::string_view name, long long value) = 0;
    virtual void Number(std::string_view name, double value) = 0;
    virtual void String(std::string_view name, std::string_view value) = 0;
    virtual void Vector(std::string_view name, const float* values, int count) = 0;
};

class DescribedInReport {
public:
    virtual ~DescribedInReport() = default;
    virtual void DescribeForReport(ReportFields& out) const = 0;
};

}  // namespace tb
