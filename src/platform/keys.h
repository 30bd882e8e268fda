// The PC's key words, named once: scan code in the high byte, character in the low byte, as the
// BIOS gives them. `keys::` names whole key words, `scan::` their scan codes (the loops tell keys
// apart by scan code alone), so every other file says which key it means by name.
#pragma once
#include <cstdint>

#include "platform/console.h"

namespace keys {

// A key the terminal sent that no PC key matches: it is a key press (it stops a scan) and
// nothing acts on it.
constexpr KeyWord None = 0x0000;

constexpr KeyWord Esc = 0x011B, Backspace = 0x0E08, Tab = 0x0F09, ShiftTab = 0x0F00, Enter = 0x1C0D,
                  Space = 0x3920, AltX = 0x2D00, AltO = 0x1800;

constexpr KeyWord F1 = 0x3B00, F2 = 0x3C00, F3 = 0x3D00, F4 = 0x3E00, F5 = 0x3F00, F6 = 0x4000,
                  F7 = 0x4100, F8 = 0x4200, F9 = 0x4300, F10 = 0x4400, F11 = 0x8500, F12 = 0x8600;
// The first of each shifted group of ten; F11 and F12 of the group follow their own first.
constexpr KeyWord ShiftF1 = 0x5400, CtrlF1 = 0x5E00, AltF1 = 0x6800;
constexpr KeyWord ShiftF11 = 0x8700, CtrlF11 = 0x8900, AltF11 = 0x8B00;

constexpr KeyWord Home = 0x4700, Up = 0x4800, PgUp = 0x4900, Left = 0x4B00, Right = 0x4D00, End = 0x4F00,
                  Down = 0x5000, PgDn = 0x5100, Ins = 0x5200, Del = 0x5300;
constexpr KeyWord CtrlLeft = 0x7300, CtrlRight = 0x7400, CtrlEnd = 0x7500, CtrlPgDn = 0x7600,
                  CtrlHome = 0x7700, CtrlPgUp = 0x8400, CtrlUp = 0x8D00, CtrlDown = 0x9100,
                  CtrlIns = 0x9200, CtrlDel = 0x9300;

// The grey keys beside the keypad.
constexpr KeyWord GreyMinus = 0x4A2D, GreyPlus = 0x4E2B, GreyStar = 0x372A, GreySlash = 0x352F;

// The keypad with NumLock on: the cursor key's scan code and the digit, so a loop reads the
// cursor key and a prompt reads the digit.
constexpr KeyWord Pad0 = 0x5230, Pad1 = 0x4F31, Pad2 = 0x5032, Pad3 = 0x5133, Pad4 = 0x4B34,
                  Pad5 = 0x4C35, Pad6 = 0x4D36, Pad7 = 0x4737, Pad8 = 0x4838, Pad9 = 0x4939,
                  PadDot = 0x532E;

}  // namespace keys

namespace scan {

constexpr std::uint8_t Esc = scan_of(keys::Esc), Enter = scan_of(keys::Enter), AltX = scan_of(keys::AltX),
                       Space = scan_of(keys::Space);
constexpr std::uint8_t F1 = scan_of(keys::F1), F2 = scan_of(keys::F2), F3 = scan_of(keys::F3),
                       F4 = scan_of(keys::F4), F5 = scan_of(keys::F5), F6 = scan_of(keys::F6),
                       F7 = scan_of(keys::F7), F8 = scan_of(keys::F8), F9 = scan_of(keys::F9),
                       F10 = scan_of(keys::F10);
constexpr std::uint8_t Home = scan_of(keys::Home), Up = scan_of(keys::Up), PgUp = scan_of(keys::PgUp),
                       End = scan_of(keys::End), Down = scan_of(keys::Down), PgDn = scan_of(keys::PgDn),
                       Ins = scan_of(keys::Ins), Del = scan_of(keys::Del);
constexpr std::uint8_t GreyMinus = scan_of(keys::GreyMinus), GreyPlus = scan_of(keys::GreyPlus);
constexpr std::uint8_t CtrlPgDn = scan_of(keys::CtrlPgDn), CtrlPgUp = scan_of(keys::CtrlPgUp);

}  // namespace scan
