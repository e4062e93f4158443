// Story books from untrusted text: the input is read as a story book, then
// ticked, skipped and turned through to its end.
#include <cstdint>

#include "game/PageBook.h"
#include "resources/IniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    IniFile_t file;
    file.Parse(reinterpret_cast<const char*>(data), size, true);
    Kavo::PageBook book;
    book.Load(file, "fuzz", nullptr);
    for (int i = 0; i < 64 && !book.mFinished; ++i) {
        book.Update();
        if (i % 7 == 0) book.SkipItem();
        if (i % 13 == 0) (void)book.IsPageDone();
    }
    while (book.NextPage()) (void)book.CurrentItem();
    return 0;
}
