// Nodelist flags as today's lists use them: what each flag means, the internet protocols with
// their default ports, and the e-mail flags. Written from the nodelist flag standard (FTS-5001).
#pragma once
#include <cstdint>
#include <string_view>

namespace mrl {

// Two flag names alike but for the case of their letters.
bool same_flag_name(std::string_view a, std::string_view b);

// A flag whose meaning is a fixed text; matched whole, letters without regard to case.
struct flag_meaning {
    const char* flag;
    const char* meaning;
};
// Operating conditions, modem and error correction, file requests, gateway, robot, internet
// information, ISDN and the sanctioned user flags, in the standard's order.
extern const flag_meaning flag_meanings[];
extern const int flag_meaning_count;
// The meaning of a whole flag (its letters before any ':'), or nullptr when none is listed.
const char* flag_meaning_of(std::string_view flag);

// Internet protocol flags: <flag>[:<server address>][:<port>].
struct internet_protocol {
    const char* flag;
    const char* protocol;       // as the card names it
    std::uint16_t default_port;  // 0: none (IP names no protocol)
};
extern const internet_protocol internet_protocols[];
extern const int internet_protocol_count;
const internet_protocol* internet_protocol_of(std::string_view flag);

// The server address flag: the default address of the protocol flags that name none.
constexpr std::string_view SERVER_ADDRESS_FLAG = "INA";

// E-mail flags: <flag>[:<e-mail address>]; IEM also sets the default address of the others.
struct email_flag {
    const char* flag;
    const char* method;
};
extern const email_flag email_flags[];
extern const int email_flag_count;
const email_flag* email_flag_of(std::string_view flag);
constexpr std::string_view EMAIL_ADDRESS_FLAG = "IEM";

// The clock time a letter of an online-times flag stands for: A 00:00, a 00:30, ... X 23:00,
// x 23:30. -1 (in minutes) for any other character.
int online_minutes(char letter);

}  // namespace mrl
