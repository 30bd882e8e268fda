#pragma once

namespace mrl {
// Position (from 1) of `pattern` in `text`, or -1; `fold` non-zero ignores ASCII case. A failed
// comparison after a partial match does not compare the failing character again with the
// pattern's first one (AB is not found in AAB).
int str_pos(const char* pattern, const char* text, int fold);
}  // namespace mrl
