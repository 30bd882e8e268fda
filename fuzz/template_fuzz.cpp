// Template input of the five search prompts under arbitrary key words: the typed text must fit
// the template's positions, each character must be one its position accepts, and Esc must give
// an empty text.
#include <cctype>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz_support.h"
#include "platform/kit.h"

namespace {

struct Template {
    std::string fmt;
    std::string kinds;  // the field character of each position
};

const Template* templates() {
    static const Template t[] = {
        {" '  Enter Net\\Node to search for : ' #DDDDDDDDDDDD ", "#DDDDDDDDDDDD"},
        {"  '  Enter Net to Search for ' #######", "#######"},
        {" ' Enter Phone # to search for : ' !C! TTTTTTTTTTTTTTTTTT", std::string(18, 'T')},
        {" ' Enter Board to search for : '  !MC! " + std::string(31, 'X'), std::string(31, 'X')},
        {" ' Enter Name to search for : ' !MC! " + std::string(32, 'X') + " ", std::string(32, 'X')},
    };
    return t;
}

bool accepted(char kind, unsigned char c) {
    bool digit = c >= '0' && c <= '9';
    bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    switch (kind) {
        case '#': return digit;
        case 'D': return digit || c == '-' || c == '/';
        case 'T': return digit || c == ' ' || c == '(' || c == ')' || c == '-';
        case 'X': return digit || letter || c == ' ';
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Bytes in(data, size);
    const Template& t = templates()[in.u8() % 5];
    ScriptedConsole& con = fuzz::fresh_program();
    bool esc = false;
    while (in.left() >= 2) {
        KeyWord k = in.u16();
        con.key(k);
        if (char_of(k) == '\r' || char_of(k) == 27) {
            esc = char_of(k) == 27;
            break;
        }
    }
    con.key(keys::Enter);

    wopen(18, 0, 20, 79, BORDER_DOUBLE, 0x1F, 0x1E);
    // Exactly the room the template can fill, so that a longer result is caught.
    auto buf = std::make_unique<char[]>(t.kinds.size() + 1);
    int r = -1;
    fuzz::run_guarded([&] { r = winputsf(buf.get(), t.fmt.c_str()); });
    fuzz::check(r == 0 || r == 1, "template input ended without a result");
    fuzz::check(fuzz::terminated_within(buf.get(), t.kinds.size() + 1), "typed text without a NUL");
    fuzz::check(r == (esc ? 1 : 0), "Enter and Esc mixed up");
    if (r == 1) fuzz::check(buf[0] == '\0', "Esc left text behind");
    std::size_t len = std::strlen(buf.get());
    for (std::size_t i = 0; i < len; ++i)
        fuzz::check(accepted(t.kinds[i], static_cast<unsigned char>(buf[i])),
                    "a character its position does not accept");
    return 0;
}
