/*
 * Looks texts up by turning the current language into an offset and searching the string table
 * that the resources hold for it. Parsed tables are kept per offset, so one is loaded again only
 * when its resource bytes have moved.
 */
#include "ui/AppText.h"

#include <map>
#include <mutex>

#include "platform/Resources.h"
#include "ui/CAppFacts.h"
#include "ui/CStringTable.h"
#include "ui/TextIds.h"

namespace krm {
namespace {

constexpr uint16_t kStringTableType = 6;

struct LoadedTable {
    const uint8_t* source = nullptr;
    CStringTable table;
};

// Tables by language offset, read again when the resources behind them change.
const CStringTable* TableForOffset(int offset) {
    static std::mutex mutex;
    static std::map<int, LoadedTable> tables;
    const std::span<const uint8_t> bytes =
        Resources::Find(kStringTableType, static_cast<uint32_t>(offset));
    if (bytes.empty()) {
        return nullptr;
    }
    std::lock_guard<std::mutex> guard(mutex);
    // A new entry has a null source and so is loaded below. Map nodes do not move, so a returned
    // pointer outlasts later insertions.
    LoadedTable& loaded = tables[offset];
    if (loaded.source != bytes.data()) {
        loaded.table.Load(bytes);
        loaded.source = bytes.data();
    }
    return &loaded.table;
}

}  // namespace

std::string LoadText(int id) {
    const int offset = LanguageRule::TextOffset(CAppFacts::Current().languageIndex);
    const CStringTable* table = TableForOffset(offset);
    return table != nullptr ? table->Find(id) : std::string();
}

std::string AppTitle() {
    return LoadText(TextIds::kTitleFirst) + LoadText(TextIds::kTitleMiddle) +
           LoadText(TextIds::kTitleLast);
}

}  // namespace krm
