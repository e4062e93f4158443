/*
 * Turns a file read through the pak layer into elements, one per NextElement call. OpenFile picks
 * a byte, UTF-8 or UTF-16 reader from the byte-order mark. NextChar serves characters from the
 * push-back buffer first, then from that reader, and counts lines. NextElement runs a character
 * state machine over tags, attributes, quotes, text, comments and instructions. It keeps the
 * open-element path in mSection between calls and pushes characters back when the end of one
 * element begins the next.
 */
#include "resources/XMLParser.h"

#include <cstdio>
#include <type_traits>

#include "resources/PakInterface.h"

namespace Kavo {

namespace {

bool IsXmlSpace(char16_t c) { return c == ' ' || (c >= 9 && c <= 13); }

// Narrow strings hold the low byte of each character read.
char LowByte(char16_t c) { return char(uint8_t(c & 0xFF)); }

// An '&' pairs with the next ';' anywhere later, and everything between is dropped even for an
// unknown name: "AT&T said; ok" becomes "AT& ok". An '&' with no later ';' stays as it is.
template <typename Str>
Str DecodeEntities(const Str& text) {
    using Ch = typename Str::value_type;
    Str out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        Ch c = text[i];
        if (c != Ch('&')) {
            out += c;
            ++i;
            continue;
        }
        size_t semi = text.find(Ch(';'), i + 1);
        if (semi == Str::npos) {
            out += c;
            ++i;
            continue;
        }
        std::string name;
        for (size_t k = i + 1; k < semi; ++k) {
            // A wide character never belongs to a known entity name.
            uint32_t u = uint32_t(static_cast<std::make_unsigned_t<Ch>>(text[k]));
            name += u > 0xFF ? '\x01' : char(u);
        }
        Ch r = Ch('&');
        if (name == "lt") r = Ch('<');
        else if (name == "amp") r = Ch('&');
        else if (name == "gt") r = Ch('>');
        else if (name == "quot") r = Ch('"');
        else if (name == "apos") r = Ch('\'');
        else if (name == "nbsp") r = Ch(' ');
        else if (name == "cr") r = Ch('\n');
        out += r;
        i = semi + 1;
    }
    return out;
}

}  // namespace

std::string XMLDecodeString(const std::string& text) { return DecodeEntities(text); }
std::u16string XMLDecodeWString(const std::u16string& text) { return DecodeEntities(text); }

std::string XMLNarrowAttribute(const std::u16string& text) {
    std::string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        if (c > 0xFF) return std::string();
        out += char(uint8_t(c));
    }
    return out;
}

XMLParser::XMLParser() = default;

XMLParser::~XMLParser() {
    if (mFile) PakFClose(mFile);
}

// Reopening closes the earlier file first. Each mark check rewinds to 0, so the UTF-8 and UTF-16
// readers meet the mark again and consume it through mFirstChar. FF FE and FE FF both select
// UTF-16; a file with neither these nor EF BB BF uses the byte reader.
bool XMLParser::OpenFile(const std::string& path) {
    if (mFile) {
        PakFClose(mFile);
        mFile = nullptr;
    }
    mFile = PakFOpen(path.c_str(), "r");
    if (!mFile) {
        mLine = 0;
        mHasFailed = true;
        mErrorText = "Unable to open file " + path;
        return false;
    }
    PakFSeek(mFile, 0, SEEK_END);
    long size = PakFTell(mFile);
    PakFSeek(mFile, 0, SEEK_SET);

    mReader = Reader::Byte;
    if (size >= 2) {
        int a = PakFGetC(mFile);
        int b = PakFGetC(mFile);
        if ((a == 0xFF && b == 0xFE) || (a == 0xFE && b == 0xFF)) mReader = Reader::UTF16;
        PakFSeek(mFile, 0, SEEK_SET);
    }
    if (mReader == Reader::Byte && size >= 3) {
        int a = PakFGetC(mFile);
        int b = PakFGetC(mFile);
        int c = PakFGetC(mFile);
        if (a == 0xEF && b == 0xBB && c == 0xBF) mReader = Reader::UTF8;
        PakFSeek(mFile, 0, SEEK_SET);
    }
    // State is reset only on success; after a failed open, NextElement returns false until an open
    // succeeds.
    mFileName = path;
    mSection.clear();
    mPushBack.clear();
    mLine = 1;
    mErrorText.clear();
    mHasFailed = false;
    mFirstChar = true;
    mByteSwapped = false;
    return true;
}

bool XMLParser::ReadByte(int& b) {
    unsigned char byte = 0;
    if (!mFile || PakFRead(&byte, 1, 1, mFile) != 1) return false;
    b = byte;
    return true;
}

XMLParser::CharResult XMLParser::GetByteChar(char16_t& c) {
    int b;
    if (!ReadByte(b)) return CharResult::End;
    c = char16_t(b);
    return CharResult::Ok;
}

// Loops only to skip a leading U+FEFF; mFirstChar is cleared by the first character, so a later
// U+FEFF is returned. Stray continuation bytes, leads C0, C1 and FC to FF, broken or overlong
// sequences, surrogates and FFFE/FFFF are all Bad. Example: E2 82 AC builds 0x2, then 0x82, then
// 0x20AC.
XMLParser::CharResult XMLParser::GetUTF8Char(char16_t& c) {
    for (;;) {
        int lead;
        if (!ReadByte(lead)) return CharResult::End;
        uint32_t value;
        int extra;
        if (lead < 0x80) {
            value = uint32_t(lead);
            extra = 0;
        } else if ((lead & 0xC0) != 0xC0) {
            return CharResult::Bad;
        } else if ((lead & 0xE0) == 0xC0) {
            if ((lead & 0x3E) == 0) return CharResult::Bad;
            value = lead & 0x1F;
            extra = 1;
        } else if ((lead & 0xF0) == 0xE0) {
            value = lead & 0x0F;
            extra = 2;
        } else if ((lead & 0xF8) == 0xF0) {
            value = lead & 0x07;
            extra = 3;
        } else if ((lead & 0xFC) == 0xF8) {
            value = lead & 0x03;
            extra = 4;
        } else {
            return CharResult::Bad;
        }
        for (int k = 0; k < extra; ++k) {
            int next;
            if (!ReadByte(next)) return CharResult::Bad;
            if ((next & 0xC0) != 0x80) return CharResult::Bad;
            if (k == 0) {
                // Overlong forms show in the first continuation byte: after lead E0 it must be at
                // least A0, after F0 at least 90, and after F8 at least 88.
                if (extra == 2 && (lead & 0x1F) == 0 && (next & 0x20) == 0) return CharResult::Bad;
                if (extra == 3 && (lead & 0x0F) == 0 && (next & 0x30) == 0) return CharResult::Bad;
                if (extra == 4 && (lead & 0x07) == 0 && (next & 0x38) == 0) return CharResult::Bad;
            }
            value = (value << 6) | uint32_t(next & 0x3F);
        }
        if ((value >= 0xD800 && value <= 0xDFFF) || value == 0xFFFE || value == 0xFFFF) return CharResult::Bad;
        if (mFirstChar) {
            mFirstChar = false;
            if (value == 0xFEFF) continue;
        }
        // Characters beyond 16 bits have no faithful form here.
        c = value > 0xFFFF ? char16_t(0xFFFD) : char16_t(value);
        return CharResult::Ok;
    }
}

// Units are little-endian unless the first unit reads 0xFFFE, meaning the bytes were FE FF; that
// sets big-endian order for the rest of the file.
XMLParser::CharResult XMLParser::GetUTF16Char(char16_t& c) {
    auto readUnit = [this](uint32_t& unit) {
        int a, b;
        if (!ReadByte(a) || !ReadByte(b)) return false;
        unit = mByteSwapped ? uint32_t((a << 8) | b) : uint32_t((b << 8) | a);
        return true;
    };
    uint32_t unit;
    if (!readUnit(unit)) return CharResult::End;
    if (mFirstChar) {
        mFirstChar = false;
        if (unit == 0xFEFF || unit == 0xFFFE) {
            mByteSwapped = unit == 0xFFFE;
            if (!readUnit(unit)) return CharResult::End;
        }
    }
    // A lone low surrogate, or a high one with no low one after it, returns End, which NextElement
    // takes as the end of the file. A valid pair becomes U+FFFD.
    if (unit >= 0xDC00 && unit <= 0xDFFF) return CharResult::End;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        uint32_t low;
        if (!readUnit(low) || low < 0xDC00 || low > 0xDFFF) return CharResult::End;
        c = char16_t(0xFFFD);
        return CharResult::Ok;
    }
    c = char16_t(unit);
    return CharResult::Ok;
}

XMLParser::CharResult XMLParser::NextChar(char16_t& c) {
    CharResult r = CharResult::Ok;
    if (!mPushBack.empty()) {
        c = mPushBack.back();
        mPushBack.pop_back();
    } else {
        switch (mReader) {
            case Reader::Byte: r = GetByteChar(c); break;
            case Reader::UTF8: r = GetUTF8Char(c); break;
            case Reader::UTF16: r = GetUTF16Char(c); break;
        }
    }
    if (r == CharResult::Ok && c == '\n') ++mLine;
    return r;
}

void XMLParser::Fail(const std::string& text) {
    mHasFailed = true;
    mErrorText = text;
}

// Map assignment, so with a=1 a=2 the stored a is "2".
void XMLParser::AddAttribute(XMLElement* element, const std::string& name, const std::string& value) {
    element->attributes[name] = value;
}

// element->section is the path before this element acts on it: a start tag b inside a gets "a" and
// makes mSection "a/b", and its end tag gets "a/b" and leaves "a". After a failure every later
// call returns false at once.
bool XMLParser::NextElement(XMLElement* element) {
    if (!element || !mFile || mHasFailed) return false;
    for (;;) {
        element->kind = XMLElement::NONE;
        element->section = mSection;
        element->value.clear();
        element->instruction.clear();
        element->attributes.clear();

        // valueQuoted lets an empty "" still count as a value. pendingSpace stands for a
        // whitespace run after value text. attrsBegun turns on at the first space after the tag
        // name, and pastEquals divides the attribute name from its value.
        bool quoteOpen = false;
        bool valueQuoted = false;
        bool pendingSpace = false;
        bool attrsBegun = false;
        bool pastEquals = false;
        std::u16string attrName;
        std::u16string attrValue;
        std::string lastStoredName;

        // Decodes, then narrows, so a name or value with a character above 0xFF is stored empty.
        // lastStoredName lets the '>' handler find the entry again.
        auto completeAttribute = [&]() {
            std::string name = XMLNarrowAttribute(XMLDecodeWString(attrName));
            std::string value = XMLNarrowAttribute(XMLDecodeWString(attrValue));
            AddAttribute(element, name, value);
            lastStoredName = name;
        };

        bool finished = false;
        while (!finished) {
            char16_t c = 0;
            CharResult r = NextChar(c);
            // End with nothing read is the normal end of the file and sets no error.
            if (r == CharResult::End) {
                if (element->kind == XMLElement::NONE) return false;
                Fail("Unexpected End of File");
                return false;
            }
            if (r == CharResult::Bad) {
                Fail(element->kind == XMLElement::NONE ? "Illegal Character" : "Unexpected End of File");
                return false;
            }

            int& kind = element->kind;
            // Everything, quotes and brackets included, goes into the body until it ends in "-->",
            // which is cut off. The comment is then skipped and never returned.
            if (kind == XMLElement::COMMENT) {
                std::string& body = element->instruction;
                body += LowByte(c);
                if (c == '>' && body.size() >= 3 && body[body.size() - 2] == '-' &&
                    body[body.size() - 3] == '-') {
                    body.resize(body.size() - 3);
                    finished = true;
                }
                continue;
            }
            // The first non-space characters form the target in value. The first space goes into
            // instruction, and so does everything after it, so <?xml version="1.0"?> gives value
            // "xml" and instruction ' version="1.0"'. The "?>" is cut from whichever string
            // received it.
            if (kind == XMLElement::INSTRUCTION) {
                std::string& target =
                    (element->instruction.empty() && !IsXmlSpace(c)) ? element->value : element->instruction;
                target += LowByte(c);
                if (c == '>' && target.size() >= 2 && target[target.size() - 2] == '?') {
                    target.resize(target.size() - 2);
                    finished = true;
                }
                continue;
            }

            bool isText = kind == XMLElement::NONE || kind == XMLElement::TEXT;
            // Quotes are dropped in tags and kept in text. In both, characters between quotes skip
            // the checks below, so '<', '>' and spaces inside quotes are kept as they are.
            if (c == '"') {
                quoteOpen = !quoteOpen;
                if (!quoteOpen) valueQuoted = true;
                if (!isText) continue;
            } else if (!quoteOpen) {
                if (c == '<') {
                    if (kind == XMLElement::TEXT) {
                        mPushBack.push_back(u'<');
                        finished = true;
                        continue;
                    }
                    if (kind == XMLElement::NONE) {
                        kind = XMLElement::START;
                        continue;
                    }
                    Fail("Unexpected '<'");
                    return false;
                }
                if (c == '>') {
                    if (kind == XMLElement::START) {
                        bool selfClose = false;
                        bool completedHere = false;
                        // There are three self-closing forms: "<br />" leaves "/" as an attribute
                        // name, "<a x=1/>" leaves '/' at the end of the last value (stored again
                        // without it), and "<br/>" leaves it on the tag name. Each pushes back
                        // "</name>" so the next call returns the end tag.
                        if (attrName == u"/") {
                            selfClose = true;
                        } else if (attrsBegun && (!attrName.empty() || pastEquals || !attrValue.empty())) {
                            completeAttribute();
                            completedHere = true;
                            std::string& stored = element->attributes[lastStoredName];
                            if (!stored.empty() && stored.back() == '/') {
                                std::u16string raw = attrValue;
                                if (!raw.empty() && raw.back() == u'/') raw.pop_back();
                                stored = XMLNarrowAttribute(XMLDecodeWString(raw));
                                selfClose = true;
                            }
                        }
                        if (!completedHere && !element->value.empty() && element->value.back() == '/') {
                            element->value.pop_back();
                            selfClose = true;
                        }
                        if (selfClose) {
                            std::string closing = "</" + element->value + ">";
                            // Pushed in reverse because mPushBack is read from the back: "</br>"
                            // is pushed as ">rb/<".
                            for (auto it = closing.rbegin(); it != closing.rend(); ++it)
                                mPushBack.push_back(char16_t(uint8_t(*it)));
                        }
                        if (!mSection.empty()) mSection += '/';
                        mSection += element->value;
                        finished = true;
                        continue;
                    }
                    if (kind == XMLElement::END) {
                        // Only the innermost open name is compared: with mSection "a/b", "</b>"
                        // erases from the last '/' and leaves "a", while "</a>" fails.
                        size_t slash = mSection.rfind('/');
                        std::string innermost = slash == std::string::npos ? mSection : mSection.substr(slash + 1);
                        if (mSection.empty()) {
                            Fail("Unexpected End");
                            return false;
                        }
                        if (innermost != element->value) {
                            Fail("End '" + element->value + "' Doesn't Match Start '" + innermost + "'");
                            return false;
                        }
                        mSection.erase(slash == std::string::npos ? 0 : slash);
                        finished = true;
                        continue;
                    }
                    Fail("Unexpected '>'");
                    return false;
                }
                if (c == '/' && kind == XMLElement::START && element->value.empty() && !attrsBegun) {
                    kind = XMLElement::END;
                    continue;
                }
                if (c == '?' && kind == XMLElement::START && element->value.empty() && !attrsBegun) {
                    kind = XMLElement::INSTRUCTION;
                    continue;
                }
                // Leading whitespace is dropped, so whitespace between tags yields no element.
                // Later runs collapse to one pending space, and a run just before '<' is lost. A
                // tag name of exactly "!--" followed by whitespace becomes a comment.
                if (IsXmlSpace(c)) {
                    if (!element->value.empty()) pendingSpace = true;
                    if (kind == XMLElement::START && element->value == "!--") kind = XMLElement::COMMENT;
                    continue;
                }
                if (c <= 0x20) {
                    Fail("Illegal Character");
                    return false;
                }
            }

            // A character that is kept.
            if (kind == XMLElement::NONE) {
                // Text and tag names keep only the low byte of each character; attribute
                // characters stay 16-bit until they are narrowed.
                kind = XMLElement::TEXT;
                element->value += LowByte(c);
            } else if (kind == XMLElement::START) {
                // A space ends the current attribute unless an '=' is still to come or the value
                // after '=' has not started, so "x = 1 y" stores x as "1" before y begins. The
                // first space only turns attribute mode on.
                if (pendingSpace) {
                    pendingSpace = false;
                    if (!attrsBegun) {
                        attrsBegun = true;
                    } else if ((!pastEquals && c != '=') || (pastEquals && (!attrValue.empty() || valueQuoted))) {
                        completeAttribute();
                        attrName.clear();
                        attrValue.clear();
                        pastEquals = false;
                        valueQuoted = false;
                    }
                }
                if (attrsBegun) {
                    if (c == '=') {
                        pastEquals = true;
                        valueQuoted = false;
                    } else if (!pastEquals) {
                        attrName += c;
                    } else {
                        attrValue += c;
                    }
                } else {
                    element->value += LowByte(c);
                }
            } else {
                if (pendingSpace) {
                    element->value += ' ';
                    pendingSpace = false;
                }
                element->value += LowByte(c);
            }
        }

        // Only value is entity-decoded; instruction and comment bodies stay as read.
        element->value = XMLDecodeString(element->value);
        if (element->kind == XMLElement::COMMENT) continue;
        return true;
    }
}

}  // namespace Kavo
