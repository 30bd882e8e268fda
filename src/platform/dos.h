// DOS services rebuilt on POSIX: DOS names to paths, the PATH search, directory search,
// binary and DOS text-mode streams, the text finder, the environment, running a command, the
// printer. Each has a header of its own; this one brings them all.
#pragma once
#include "platform/child_process.h"
#include "platform/dos_names.h"
#include "platform/dos_streams.h"
#include "platform/printer.h"
#include "platform/text_finder.h"
