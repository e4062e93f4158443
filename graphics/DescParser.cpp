/*
 * Turns descriptor text into commands. LoadDescriptor reads a whole file through the pak layer and
 * hands it to LoadDescriptorText, which splits it into statements according to the mCmdSep flags,
 * quotes and # comments. ParseStatement then tokenizes each statement into a tree of
 * SingleDataElement and ListDataElement and passes it to the derived HandleCommand. HandleDefine
 * and the DataToXxx converters resolve bare words against mDefineMap through Dereference, which
 * copies define values under the depth and element limits. mElementTotal grows with every
 * statement and is not reset here.
 */
#include "graphics/DescParser.h"

#include <cctype>

#include "app/Common.h"
#include "resources/PakInterface.h"

namespace Kavo {

// Goes through Assign, so every element is deep-copied with Duplicate and the two lists never
// share elements.
ListDataElement::ListDataElement(const ListDataElement& other) : DataElement(true) {
    Assign(other);
}

ListDataElement::~ListDataElement() { Clear(); }

// The list owns its elements, so anything pushed into mElementVector must be heap-allocated and
// not held by another list.
void ListDataElement::Clear() {
    for (DataElement* e : mElementVector) delete e;
    mElementVector.clear();
}

ListDataElement& ListDataElement::Assign(const ListDataElement& other) {
    // Without this guard, Clear would delete the source's elements before they were copied.
    if (&other == this) return *this;
    Clear();
    for (const DataElement* e : other.mElementVector) mElementVector.push_back(e->Duplicate());
    return *this;
}

// Define values are owned here; pointers returned by GetDefine stay valid until that name is
// redefined or the parser is destroyed.
DescParser::~DescParser() {
    for (auto& [name, value] : mDefineMap) delete value;
}

bool DescParser::Error(const std::string& theError) {
    mError = theError;
    return false;
}

DataElement* DescParser::GetDefine(const std::string& theName) {
    // Keys are stored upper-cased by HandleDefine, so "red" and "RED" find the same define.
    auto it = mDefineMap.find(StringToUpper(theName));
    return it == mDefineMap.end() ? nullptr : it->second;
}

bool DescParser::LoadDescriptor(const std::string& theFileName) {
    mError.clear();
    mCurrentLineNum = 0;
    // Text mode through the pak file layer: from main.pak when it holds the
    // file, else from disk. A read error simply ends the file.
    PakFileHandle* aFile = PakFOpen(theFileName.c_str(), "r");
    if (aFile == nullptr) return false;
    std::string aText;
    char aBuffer[4096];
    size_t aRead;
    while ((aRead = PakFRead(aBuffer, 1, sizeof aBuffer, aFile)) > 0) aText.append(aBuffer, aRead);
    PakFClose(aFile);
    return LoadDescriptorText(aText);
}

bool DescParser::LoadDescriptorText(const std::string& theText) {
    mError.clear();
    mCurrentLineNum = 0;
    mCurrentLine.clear();

    // Splitter state: open quote kind, a pending backslash, whether we are before the first
    // non-blank of a physical line, whether that line began with whitespace, and whether we are
    // inside a # comment.
    bool inSingle = false, inDouble = false, escape = false;
    bool lineStart = true, indented = false, comment = false;
    // Newlines consumed so far; lineFeeds + 1 is the 1-based line of the current character.
    int lineFeeds = 0;
    bool ok = true;

    // Parses the collected text, skipping empty statements, and resets all per-statement state;
    // its result stops the loop on failure.
    auto endStatement = [&]() {
        bool result = true;
        if (!mCurrentLine.empty()) result = ParseStatement(mCurrentLine);
        mCurrentLine.clear();
        inSingle = inDouble = escape = indented = comment = false;
        lineStart = true;
        return result;
    };
    auto add = [&](char c) {
        // mCurrentLineNum is the line of the statement's first kept character and is used in error
        // reports.
        if (mCurrentLine.empty()) mCurrentLineNum = lineFeeds + 1;
        // A backslash held inside quotes is written just before the next character, so ParseListAt
        // still sees the escape.
        if (escape) {
            mCurrentLine += '\\';
            escape = false;
        }
        mCurrentLine += c;
    };

    size_t i = 0;
    while (ok && i < theText.size()) {
        char c = theText[i++];
        // Carriage returns are dropped, so CRLF text reads like LF text.
        if (c == '\r') continue;
        // Counted before any branch, so comment and blank lines still advance the line number.
        if (c == '\n') ++lineFeeds;
        // A comment runs to the end of the line, and its newline is not added to the statement.
        if (comment) {
            if (c == '\n') {
                comment = false;
                lineStart = true;
                indented = false;
            }
            continue;
        }
        // Leading blanks are skipped but remembered, and blank lines are skipped entirely.
        if (lineStart) {
            if (c == ' ' || c == '\t') {
                indented = true;
                continue;
            }
            if (c == '\n') {
                indented = false;
                continue;
            }
            lineStart = false;
            // In no-indent mode a line starting in column 0 begins a new statement and indented
            // lines continue the previous one. Stepping i back makes the same character be read
            // again as ordinary text.
            if ((mCmdSep & CMDSEP_NO_INDENT) && !indented && !mCurrentLine.empty()) {
                // This character begins the next statement.
                --i;
                if (c == '\n') --lineFeeds;
                ok = endStatement();
                lineStart = false;
                continue;
            }
            // # opens a comment only as the first non-blank character of a line; anywhere else it
            // is text.
            if (c == '#') {
                comment = true;
                continue;
            }
        }
        // Newlines stay in the statement text, and ParseListAt treats them as separators.
        if (c == '\n') {
            lineStart = true;
            indented = false;
            add(c);
            continue;
        }
        bool quoted = inSingle || inDouble;
        // Inside quotes a backslash is held back; a second one writes both, so "\\" reaches the
        // tokenizer unchanged. Outside quotes a backslash is plain text.
        if (c == '\\' && quoted) {
            if (escape) {
                mCurrentLine += "\\\\";
                escape = false;
            } else {
                escape = true;
            }
            continue;
        }
        // A quote of the other kind inside quotes is plain text, and an escaped quote does not
        // toggle the quote state.
        if ((c == '\'' && !inDouble) || (c == '"' && !inSingle)) {
            if (escape) {
                add(c);  // the pending backslash goes first
            } else {
                if (c == '\'') inSingle = !inSingle;
                else inDouble = !inDouble;
                add(c);
            }
            continue;
        }
        // With the default mCmdSep, a semicolon outside quotes ends the statement.
        if (c == ';' && !quoted && (mCmdSep & CMDSEP_SEMICOLON)) {
            ok = endStatement();
            continue;
        }
        add(c);
    }
    // The last statement needs no separator. The line text and number are cleared so later Error
    // calls do not report a stale line.
    if (ok) ok = endStatement();
    mCurrentLine.clear();
    mCurrentLineNum = 0;
    return ok;
}

bool DescParser::ParseStatement(const std::string& theStatement) {
    // params owns the parsed tree and is destroyed on return, so HandleCommand must copy anything
    // it keeps.
    ListDataElement params;
    size_t pos = 0;
    if (!ParseList(theStatement, &params, false, &pos)) return false;
    // A statement made only of separators succeeds and does nothing.
    if (params.mElementVector.empty()) return true;
    // The first element must be a word naming the command.
    if (params.mElementVector[0]->mIsList) return Error("Missing Command");
    return HandleCommand(params);
}

bool DescParser::ParseList(const std::string& theText, ListDataElement* theList, bool isNested,
                           size_t* thePos) {
    // A top-level list starts at depth 0 and a nested one at depth 1.
    return ParseListAt(theText, theList, isNested, thePos, isNested ? 1 : 0);
}

bool DescParser::ParseListAt(const std::string& theText, ListDataElement* theList, bool isNested,
                             size_t* thePos, int theDepth) {
    bool inSingle = false, inDouble = false, escape = false;
    // The token being built; null means the next character starts a new token.
    SingleDataElement* current = nullptr;
    auto add = [&](char c) {
        if (!current) {
            current = new SingleDataElement();
            theList->mElementVector.push_back(current);
        }
        current->mString += c;
    };
    while (*thePos < theText.size()) {
        char c = theText[(*thePos)++];
        // A backslash makes the next character literal and is itself dropped, inside quotes as
        // well.
        if (escape) {
            add(c);
            escape = false;
            continue;
        }
        if (c == '\\') {
            escape = true;
            continue;
        }
        // Quote characters stay in the token and Unquote strips them later.
        if (c == '"') {
            if (!inSingle) inDouble = !inDouble;
            add(c);
            continue;
        }
        if (c == '\'') {
            if (!inDouble) inSingle = !inSingle;
            add(c);
            continue;
        }
        if (inSingle || inDouble) {
            add(c);
            continue;
        }
        // A closing parenthesis returns to the enclosing call with *thePos already past it.
        if (c == ')') {
            if (isNested) return true;
            return Error("Unexpected List End");
        }
        if (c == '(') {
            // "a(" is refused: a list must be separated from the word before it.
            if (current && !current->mString.empty()) return Error("Unexpected List Start");
            // Deeper nesting than any font needs is refused before it can
            // exhaust the stack.
            if (theDepth >= kMaxListDepth) return Error("Unexpected List Start");
            auto* child = new ListDataElement();
            theList->mElementVector.push_back(child);
            if (!ParseListAt(theText, child, true, thePos, theDepth + 1)) return false;
            // After a sublist, the next character begins a new token.
            current = nullptr;
            continue;
        }
        // "a, b" and "a b" both give two tokens.
        if (c == '\t' || c == '\n' || c == ' ' || c == ',') {
            current = nullptr;
            continue;
        }
        add(c);
    }
    // End of text with a quote or a nested list still open is an error.
    if (inSingle) return Error("Unterminated Single Quotes");
    if (inDouble) return Error("Unterminated Double Quotes");
    if (isNested) return Error("Unterminated List");
    return true;
}

// Tokens starting with a digit, a sign or a quote are values and are never looked up as defines;
// HandleDefine refuses them as names.
bool DescParser::IsLiteralToken(const std::string& theText) {
    if (theText.empty()) return false;
    char c = theText[0];
    return std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '\'' ||
           c == '"';
}

// Drops every occurrence of the opening quote character, and a doubled one gives a single quote.
// For 'it''s': index 3 is skipped (preceded by t), index 4 follows a quote and is kept, giving
// it's.
std::string DescParser::Unquote(const std::string& theText) {
    if (theText.empty() || (theText[0] != '\'' && theText[0] != '"')) return theText;
    char q = theText[0];
    std::string out;
    for (size_t i = 0; i < theText.size(); ++i) {
        char c = theText[i];
        if (c != q) out += c;
        else if (i > 0 && theText[i - 1] == q) out += q;
    }
    return out;
}

namespace {

// Nesting depth (0 for a single value) and number of elements of a value.
void Measure(const DataElement* e, int depth, int* maxDepth, size_t* count) {
    // Records the deepest level reached.
    if (depth > *maxDepth) *maxDepth = depth;
    if (!e->mIsList) return;
    // Each child counts one, and recursion adds its own children. For (a (b c)) the count gains 4
    // and the depth reaches 2.
    for (const DataElement* c : static_cast<const ListDataElement*>(e)->mElementVector) {
        ++*count;
        Measure(c, depth + 1, maxDepth, count);
    }
}

}  // namespace

// Starts at 1 so the value itself counts: a single value gives 1, and (a (b c)) gives 5.
size_t DescParser::ElementCount(const DataElement* value) {
    int depth = 0;
    size_t count = 1;
    Measure(value, 0, &depth, &count);
    return count;
}

bool DescParser::CountElements(size_t count, const std::string& name) {
    mElementTotal += count;
    if (mElementTotal > kMaxTotalElements) return Error("Unable to Dereference \"" + name + "\"");
    return true;
}

// The count is added to mElementTotal even when dereferencing fails.
bool DescParser::Dereference(const ListDataElement* theSource, ListDataElement* theDest) {
    size_t count = 0;
    const bool ok = DereferenceAt(theSource, theDest, 0, &count);
    mElementTotal += count;
    return ok;
}

bool DescParser::DereferenceAt(const ListDataElement* theSource, ListDataElement* theDest,
                               int theDepth, size_t* theCount) {
    // theDest is cleared first. On failure it keeps whatever was already appended.
    theDest->Clear();
    for (const DataElement* e : theSource->mElementVector) {
        if (e->mIsList) {
            if (theDepth >= kMaxListDepth) return Error("Unexpected List Start");
            auto* child = new ListDataElement();
            theDest->mElementVector.push_back(child);
            // Each copied sublist counts as one element.
            ++*theCount;
            if (!DereferenceAt(static_cast<const ListDataElement*>(e), child, theDepth + 1,
                               theCount))
                return false;
            continue;
        }
        const std::string& s = static_cast<const SingleDataElement*>(e)->mString;
        if (s.empty()) continue;
        // Quoted tokens become unquoted values, numbers and signed tokens are kept as written, and
        // every other word must name a define.
        if (s[0] == '\'' || s[0] == '"') {
            theDest->mElementVector.push_back(new SingleDataElement(Unquote(s)));
        } else if (IsLiteralToken(s)) {
            theDest->mElementVector.push_back(new SingleDataElement(s));
        } else {
            DataElement* value = GetDefine(s);
            if (!value) return Error("Unable to Dereference \"" + s + "\"");
            // Defines copied into defines could otherwise nest without bound
            // or double in size with every statement.
            int depth = 0;
            size_t count = 1;
            // Checks the define's depth and size before copying it. For example, a define of depth
            // 3 inserted at depth 62 gives 65 > 64 and fails. mElementTotal does not yet include
            // this statement's count, so both are added together.
            Measure(value, 0, &depth, &count);
            *theCount += count;
            if (theDepth + depth > kMaxListDepth || *theCount > kMaxDereferencedElements ||
                mElementTotal + *theCount > kMaxTotalElements)
                return Error("Unable to Dereference \"" + s + "\"");
            theDest->mElementVector.push_back(value->Duplicate());
            continue;
        }
        // Each literal counts as one element.
        ++*theCount;
    }
    return true;
}

bool DescParser::DataToString(const DataElement* theSource, std::string* theString) {
    // Only a single token converts. A name bound to a single define resolves one level, and any
    // other token is taken as it stands, unquoted: an undefined font.png gives font.png.
    if (theSource->mIsList) return false;
    const std::string& s = static_cast<const SingleDataElement*>(theSource)->mString;
    if (DataElement* value = GetDefine(s)) {
        if (value->mIsList) return false;
        *theString = Unquote(static_cast<SingleDataElement*>(value)->mString);
        return true;
    }
    *theString = Unquote(s);
    return true;
}

bool DescParser::DataToStringVector(const DataElement* theSource, StringVector* theStringVector) {
    theStringVector->clear();
    ListDataElement derefed;
    const ListDataElement* list = nullptr;
    if (theSource->mIsList) {
        // A written list is dereferenced, which strips quotes and replaces names.
        if (!Dereference(static_cast<const ListDataElement*>(theSource), &derefed)) return false;
        list = &derefed;
    } else {
        const std::string& s = static_cast<const SingleDataElement*>(theSource)->mString;
        DataElement* value = GetDefine(s);
        if (!value) return Error("Unable to Dereference \"" + s + "\"");
        if (!value->mIsList) return false;
        // A name must refer to a list define, which was already dereferenced when it was defined.
        list = static_cast<const ListDataElement*>(value);
    }
    for (const DataElement* e : list->mElementVector) {
        if (e->mIsList) {
            // Any nested list fails the call and leaves the output empty.
            theStringVector->clear();
            return false;
        }
        theStringVector->push_back(static_cast<const SingleDataElement*>(e)->mString);
    }
    return true;
}

namespace {

// Every text of a string vector through one number conversion; any text that
// does not convert fails the whole conversion and leaves out empty.
template <typename T>
bool ConvertAll(const StringVector& theStrings, std::vector<T>* theOut,
                bool (*theConvert)(const std::string&, T&)) {
    theOut->clear();
    for (const std::string& s : theStrings) {
        T v{};
        if (!theConvert(s, v)) {
            theOut->clear();
            return false;
        }
        theOut->push_back(v);
    }
    return true;
}

}  // namespace

// Each text goes through StringToInt, and any failure empties the result.
bool DescParser::DataToIntVector(const DataElement* theSource, IntVector* theIntVector) {
    theIntVector->clear();
    StringVector strings;
    return DataToStringVector(theSource, &strings) && ConvertAll(strings, theIntVector, StringToInt);
}

bool DescParser::DataToDoubleVector(const DataElement* theSource, DoubleVector* theDoubleVector) {
    theDoubleVector->clear();
    StringVector strings;
    return DataToStringVector(theSource, &strings) &&
           ConvertAll(strings, theDoubleVector, StringToDouble);
}

// A written list is dereferenced. A bare name must refer to a list define, whose copy is counted
// against kMaxTotalElements before Assign makes it.
bool DescParser::DataToList(const DataElement* theSource, ListDataElement* theValues) {
    if (theSource->mIsList)
        return Dereference(static_cast<const ListDataElement*>(theSource), theValues);
    DataElement* value = GetDefine(static_cast<const SingleDataElement*>(theSource)->mString);
    if (!value || !value->mIsList) return false;
    if (!CountElements(ElementCount(value), static_cast<const SingleDataElement*>(theSource)->mString))
        return false;
    theValues->Assign(*static_cast<const ListDataElement*>(value));
    return true;
}

// Single values appear as stored, quotes included, and lists appear as "(a, b, (c))".
std::string DescParser::ValueToText(const DataElement* theDataElement) {
    if (!theDataElement->mIsList) return static_cast<const SingleDataElement*>(theDataElement)->mString;
    std::string out = "(";
    const auto& v = static_cast<const ListDataElement*>(theDataElement)->mElementVector;
    for (size_t i = 0; i < v.size(); ++i) {
        if (i) out += ", ";
        out += ValueToText(v[i]);
    }
    return out + ")";
}

bool DescParser::HandleDefine(const ListDataElement& theParams) {
    // Expects Define name value.
    if (theParams.mElementVector.size() != 3) return Error("Invalid Number of Parameters");
    const DataElement* nameElem = theParams.mElementVector[1];
    if (nameElem->mIsList) return Error("Invalid Paramater Type");
    const std::string& rawName = static_cast<const SingleDataElement*>(nameElem)->mString;
    if (IsLiteralToken(rawName)) return Error("Invalid Paramater Type");
    std::string name = StringToUpper(rawName);

    auto it = mDefineMap.find(name);
    // The old value is deleted before the new one is resolved, so (Define X (X 1)) cannot find X
    // and fails.
    if (it != mDefineMap.end()) {
        delete it->second;
        mDefineMap.erase(it);
    }

    const DataElement* value = theParams.mElementVector[2];
    // A list value is dereferenced now, so the stored list holds no names and no quotes.
    if (value->mIsList) {
        auto* list = new ListDataElement();
        if (!Dereference(static_cast<const ListDataElement*>(value), list)) {
            delete list;
            return false;
        }
        mDefineMap[name] = list;
        return true;
    }
    const std::string& text = static_cast<const SingleDataElement*>(value)->mString;
    // A single value naming another define copies that value, counted against the total. Otherwise
    // the raw token is stored, quotes included.
    if (DataElement* existing = GetDefine(text)) {
        if (!CountElements(ElementCount(existing), text)) return false;
        mDefineMap[name] = existing->Duplicate();
    } else {
        mDefineMap[name] = new SingleDataElement(text);
    }
    return true;
}

}  // namespace Kavo
