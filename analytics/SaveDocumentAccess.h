#pragma once
// The user-property totals and steps live in the save document. This is the
// narrow view of it the analytics code needs; the save store can install its
// own, the default edits the document in the preference store directly.
#include <memory>
#include <string_view>

namespace tb {

class SaveDocumentAccess {
public:
    virtual ~SaveDocumentAccess() = default;
    virtual bool Has(std::string_view key) = 0;
    // 0 when absent.
    virtual int GetInt(std::string_view key) = 0;
    // Creates the member as 0 when absent, then sets or adds the value.
    virtual void SetInt(std::string_view key, int value, bool isOverride) = 0;

    static SaveDocumentAccess& Get();
    // nullptr restores the default.
    static void Install(std::unique_ptr<SaveDocumentAccess> access);
};

// The save document kept as JSON text under "DataSave" in the preference
// store: members keep their order, unknown members are kept.
std::unique_ptr<SaveDocumentAccess> MakePreferenceSaveDocumentAccess();

}  // namespace tb
