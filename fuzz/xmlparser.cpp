// XML-like files from untrusted bytes, through the pak file layer's disk path.
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/FuzzTempFile.h"
#include "resources/XMLParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = FuzzTempPath("quillory_fuzz_xml_", ".xml");
    if (!WriteFuzzInput(path, data, size)) return 0;
    {
        Kavo::XMLParser parser;
        if (parser.OpenFile(path)) {
            Kavo::XMLElement e;
            while (parser.NextElement(&e)) {
            }
        }
    }
    std::remove(path.c_str());
    return 0;
}
