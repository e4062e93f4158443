// The help book from untrusted text: read, turned through and measured.
#include <cstdint>

#include "game/HelpPageBook.h"
#include "resources/IniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    IniFile_t file;
    // The flag is true here; inifile.cpp parses the same kind of input both ways.
    file.Parse(reinterpret_cast<const char*>(data), size, true);
    Kavo::HelpPageBook book;
    book.Load(file);
    // Load must cap the pages at kMaxPages whatever the text says, and a larger count traps so the
    // fuzzer reports it.
    if (book.PageCount() > Kavo::HelpPageBook::kMaxPages) __builtin_trap();
    for (const auto& page : book.mPages)
        for (const auto& item : page->mTexts) (void)Kavo::HelpPageBook::ItemText(item);
    // Turns forward until NextPage returns false; then one turn back from the last page.
    while (book.NextPage()) {
    }
    book.PrevPage();
    return 0;
}
