// Node texts from the four sources a node_ref can name, and the one way they are taken apart.
#include "nodelist/node_text.h"

#include <cstdio>
#include <cstring>

#include "tables/state.h"
#include "tables/texts.h"

namespace mrl {

namespace {

constexpr int LINE_SIZE = LINE_TEXT_MAX + 1;

// One line from `offset`; `text` is untouched when nothing can be read.
void read_line(TextStream* stream, std::uint64_t offset, char* text) {
    if (!stream || !stream->seek(offset)) return;
    char line[LINE_SIZE];
    if (stream->gets(line, LINE_SIZE)) std::memcpy(text, line, std::strlen(line) + 1);
}

// A text field of an added-node record: up to its first NUL or the end of the field.
struct Field {
    int at, size;
};
constexpr Field SYSTEM{25, 30}, PHONE{56, 40}, PLACE{97, 40}, SYSOP{138, 36};
constexpr int BAUD_AT = 23;

int field_length(const unsigned char* record, Field f) {
    return static_cast<int>(strnlen(reinterpret_cast<const char*>(record + f.at), f.size));
}
const char* field_text(const unsigned char* record, Field f) {
    return reinterpret_cast<const char*>(record + f.at);
}

void read_added(std::uint32_t record_number, char* text) {
    if (!ADD_LST || !ADD_LST->seek(std::uint64_t(record_number) * ADDED_RECORD_SIZE)) return;
    unsigned char record[ADDED_RECORD_SIZE] = {};
    if (ADD_LST->read(record, sizeof record) == 0) return;
    std::snprintf(text, NODE_TEXT_SIZE, "%.*s,%.*s,%.*s,%.*s,%s",
                  field_length(record, SYSTEM), field_text(record, SYSTEM),
                  field_length(record, PLACE), field_text(record, PLACE),
                  field_length(record, SYSOP), field_text(record, SYSOP),
                  field_length(record, PHONE), field_text(record, PHONE),
                  added_baud_name(record[BAUD_AT]));
}

}  // namespace

TextStream* node_line_source(std::uint32_t node_ref, std::uint64_t& offset) {
    if (node_ref < ADDED_BASE) {
        offset = node_ref;
        return Nd.get();
    }
    if (node_ref < PRIVATE_BASE) return nullptr;
    if (node_ref < POINT_BASE) {
        offset = node_ref - PRIVATE_BASE;
        return PVT_LST.get();
    }
    offset = node_ref - POINT_BASE;
    return Pd.get();
}

void get_node(std::uint32_t node_ref, char* text) {
    if (node_ref >= ADDED_BASE && node_ref < PRIVATE_BASE) {
        read_added(node_ref - ADDED_BASE, text);
        return;
    }
    std::uint64_t offset = 0;
    TextStream* list = node_line_source(node_ref, offset);
    read_line(list, offset, text);
}

void blank_inner_returns(char* text) {
    for (char* p = text; *p; ++p) {
        if (*p != '\r') continue;
        char* q = p;
        while (*q == '\r') ++q;
        if (*q == '\n' || *q == '\0') return;  // only the line end follows
        while (p < q) *p++ = ' ';
        p = q - 1;
    }
}

int split_node_record(char* text, char** fields, int max_fields) {
    blank_inner_returns(text);
    for (char* p = text; *p; ++p) {
        if (*p == '_') {
            *p = ' ';
        } else if (*p == '\n' || *p == '\r') {
            // A CR left over from a doubled line end (CR CR LF) ends the text as well; kept,
            // the kit would take it as a return to column 0 and overwrite the line.
            *p = '\0';
            break;
        }
    }
    char* const end = text + std::strlen(text);
    int count = 0;
    char* p = text;
    while (*p) {
        while (*p == ',') ++p;
        if (!*p) break;
        char* field = p;
        while (*p && *p != ',') ++p;
        if (*p) *p++ = '\0';
        if (count < max_fields) fields[count] = field;
        ++count;
    }
    // Fields the text does not have read as empty.
    for (int i = count; i < max_fields; ++i) fields[i] = end;
    return count;
}

}  // namespace mrl
