#pragma once

#include <string>

namespace relaywatch {

// The two forms of the host double.
enum class HostDoubleForm {
    InProcess, // HostDouble.dll, loaded into the client (InprocServer32)
    OutOfProcess, // HostDoubleServer.exe, a process of its own as the real host (LocalServer32)
};

// "in process" or "out of process".
const char* formName(HostDoubleForm form);

// Registers the host double found beside the running test program (HostDouble.dll,
// HostDoubleServer.exe, HostDouble.tlb) in form: its class for the current user
// (HKEY_CURRENT_USER\Software\Classes) and, where Wine needs it, for the machine (a private
// prefix's HKEY_LOCAL_MACHINE is the test's own), and its type library, which also registers
// the marshalling of its interfaces across processes. The other form's class key is removed, so
// CoCreateInstance(CLSCTX_ALL) reaches this form. Returns an empty text, or what failed.
// May be called again to switch forms; an out-of-process double still running keeps serving
// the clients it has until its last object is released.
std::string registerHostDouble(HostDoubleForm form = HostDoubleForm::InProcess);

// The folder of the running program, without a trailing separator.
std::string programFolder();

} // namespace relaywatch
