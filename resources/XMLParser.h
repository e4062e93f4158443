#pragma once
// A small reader of XML-like files, one element per NextElement call: start
// tags, end tags, texts and processing instructions, each with the path of the
// enclosing elements. Reads through the pak file layer and understands UTF-8
// and UTF-16 byte-order signatures. No document tree, no DTD, namespaces or
// CDATA; the only structural check is that an end tag closes the innermost
// open element. The first error ends the reading and is kept as a text.

#include <map>
#include <string>

struct PakFileHandle;

namespace Kavo {

struct XMLElement {
    enum Kind { NONE = 0, START = 1, END = 2, TEXT = 3, INSTRUCTION = 4, COMMENT = 5 };

    int kind = NONE;
    std::string section;      // open elements joined by '/', outermost first
    std::string value;        // tag name, text, or instruction target
    std::string instruction;  // body of an instruction after its target
    std::map<std::string, std::string> attributes;
};

class XMLParser {
public:
    XMLParser();
    virtual ~XMLParser();
    XMLParser(const XMLParser&) = delete;
    XMLParser& operator=(const XMLParser&) = delete;

    bool OpenFile(const std::string& path);
    // True with the next element; false at the end of the file (HasFailed
    // stays false) or at an error (HasFailed true, GetErrorText set).
    bool NextElement(XMLElement* element);

    bool HasFailed() const { return mHasFailed; }
    std::string GetErrorText() const { return mErrorText; }
    std::string GetFileName() const { return mFileName; }
    int GetCurrentLine() const { return mLine; }

private:
    enum class Reader { Byte, UTF8, UTF16 };
    enum class CharResult { Ok, End, Bad };

    CharResult GetByteChar(char16_t& c);
    CharResult GetUTF8Char(char16_t& c);
    CharResult GetUTF16Char(char16_t& c);
    CharResult NextChar(char16_t& c);
    bool ReadByte(int& b);
    void Fail(const std::string& text);
    static void AddAttribute(XMLElement* element, const std::string& name, const std::string& value);

    std::string mFileName;
    std::string mErrorText;
    int mLine = 0;
    PakFileHandle* mFile = nullptr;
    bool mHasFailed = false;
    std::u16string mPushBack;  // read from the back first
    std::string mSection;
    Reader mReader = Reader::Byte;
    bool mFirstChar = false;
    bool mByteSwapped = false;
};

// Attribute text to narrow text: each character up to 0xFF becomes that
// byte; text holding any wider character converts to the empty string.
std::string XMLNarrowAttribute(const std::u16string& text);

// Entity decoding: &lt; &amp; &gt; &quot; &apos; &nbsp; (a space) &cr; (a
// line feed); any other name becomes a lone '&'.
std::string XMLDecodeString(const std::string& text);
std::u16string XMLDecodeWString(const std::u16string& text);

}  // namespace Kavo
