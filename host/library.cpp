/*
 * Opens a shared library, collects the rows it registers, and answers the data requests it sends
 * back. Construction resolves the two exports and registers at once, so a constructed object
 * already holds its rows. Registration copies each row while the library is calling in. Later
 * requests come through the two C callbacks, are packed into a Request and end in Answer, which
 * logs each one with its result. Two file-level pointers tell those callbacks which object to use.
 */
#include "host/library.h"

#include <dlfcn.h>

#include <cstring>
#include <stdexcept>

namespace qorvex::host {

namespace {
Library* activeHost = nullptr;
Library* registeringHost = nullptr;

std::string Text(const char* p) { return p != nullptr ? std::string(p) : std::string(); }

// An array filled to its last byte has no NUL, so the scan stops at the width and yields exactly
// that many characters.
std::string Bounded(const char* field, size_t width) {
  return std::string(field, strnlen(field, width));
}
}  // namespace

Library* Library::Active() { return activeHost; }

Library::Library(const std::string& path) {
  // RTLD_NOW makes unresolved symbols fail here, where dlerror can explain them, rather than at a
  // later call. RTLD_LOCAL keeps one library's exports from satisfying another's references.
  handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) throw std::runtime_error("cannot load " + path + ": " + dlerror());
  registerExtern = reinterpret_cast<RegisterExternCalcFn>(dlsym(handle, "RegisterExternCalc"));
  notify = reinterpret_cast<NotifyFn>(dlsym(handle, "NotifyDelICalcKernel"));
  if (registerExtern == nullptr || notify == nullptr) {
    // The destructor does not run when a constructor throws, so the handle is closed here.
    dlclose(handle);
    throw std::runtime_error(path + " lacks the two entry points");
  }
  Register();
}

Library::~Library() {
  // Another Library may have become active since, and that one must stay in place. With no active
  // host, Forward answers 0.
  if (activeHost == this) activeHost = nullptr;
  dlclose(handle);
}

// Clearing the rows invalidates references obtained earlier from Find or Rows. The host becomes
// active before the call, so a request made during registration already reaches it.
void Library::Register(bool withRegisterFn, bool withHostCallback) {
  activeHost = this;
  rows.clear();
  registeringHost = this;
  registerExtern(withRegisterFn ? &Library::RegisterRow : nullptr,
                 withHostCallback ? &HostCallbackEntry : nullptr);
  registeringHost = nullptr;
}

// Works only inside the registerExtern call; at other times registeringHost is null and the row is
// ignored. The scratch area is copied before it is marked, so row 3 should show the mark 2 left by
// the row before it.
void Library::RegisterRow(const FunctionDef* def, void* scratch) {
  Library* self = registeringHost;
  if (self == nullptr) return;
  Row row;
  row.index = static_cast<int>(self->rows.size());
  row.def = def;
  std::memcpy(row.bytes.data(), def, sizeof(FunctionDef));
  row.category = Text(def->category);
  row.name = Text(def->name);
  row.shortDesc = Text(def->shortDesc);
  row.signature = Bounded(def->signature, sizeof def->signature);
  row.help = Text(def->help);
  row.argCodes = Bounded(def->argCodes, sizeof def->argCodes);
  row.routine = def->routine;
  row.rowFlag = def->rowFlag;
  row.drawFlag = def->drawFlag;
  row.minArgs = def->minArgs;
  row.maxArgs = def->maxArgs;
  std::memcpy(row.scratchSeen.data(), scratch, kRegistrationScratchSize);
  // Leave a mark in the scratch area; the library must keep it for the next row.
  const int32_t mark = row.index;
  std::memcpy(scratch, &mark, sizeof mark);
  self->rows.push_back(std::move(row));
}

const Row& Library::Find(std::string_view name) const {
  const Row* found = nullptr;
  for (const Row& row : rows) {
    if (row.name != name) continue;
    // Duplicates sharing a routine are interchangeable and the first is returned. The scan still
    // runs to the end, since a conflicting routine may come later.
    if (found != nullptr && found->routine != row.routine) {
      throw std::logic_error("ambiguous name " + std::string(name) + ": give signature or category");
    }
    if (found == nullptr) found = &row;
  }
  if (found == nullptr) throw std::out_of_range("no row named " + std::string(name));
  return *found;
}

const Row& Library::Find(std::string_view name, std::string_view signature) const {
  for (const Row& row : rows) {
    if (row.name == name && row.signature == signature) return row;
  }
  throw std::out_of_range("no row " + std::string(name) + " " + std::string(signature));
}

const Row& Library::FindIn(std::string_view name, std::string_view category) const {
  for (const Row& row : rows) {
    if (row.name == name && row.category == category) return row;
  }
  throw std::out_of_range("no row " + std::string(name) + " in " + std::string(category));
}

int Library::Notify(CalcKernel* kernel, int32_t event, int64_t a, int64_t b) {
  return notify(kernel, event, a, b);
}

// The remaining fields are read after the answer, so changes a handler makes to the request appear
// in the log. A handler that throws leaves no entry.
int32_t Library::Answer(Request& request) {
  LoggedRequest entry;
  // The extra data is copied before answering, as the library handed it over.
  data.Describe(request, entry);
  const int32_t result = customHandler ? customHandler(request) : data.Answer(request);
  entry.code = request.code;
  entry.market = request.market;
  entry.request = request.request;
  entry.count = request.count;
  entry.zero1 = request.zero1;
  entry.zero2 = request.zero2;
  entry.flag = request.flag;
  entry.extraGiven = request.extra != nullptr;
  entry.viaKernelCallback = request.viaKernelCallback;
  entry.result = result;
  log.push_back(std::move(entry));
  return result;
}

namespace {
int32_t Forward(bool viaKernel, const char* code, uint16_t market, int16_t request, void* area,
                int32_t count, int64_t zero1, int64_t zero2, uint8_t flag, void* extra) {
  Library* host = Library::Active();
  if (host == nullptr) return 0;
  Request r;
  // At most 32 characters are read, and a null code becomes the empty string.
  r.code = code != nullptr ? std::string(code, strnlen(code, 32)) : std::string();
  r.market = market;
  r.request = request;
  r.area = area;
  r.count = count;
  r.zero1 = zero1;
  r.zero2 = zero2;
  r.flag = flag;
  r.extra = extra;
  r.viaKernelCallback = viaKernel;
  return host->Answer(r);
}
}  // namespace

int32_t HostCallbackEntry(const char* code, uint16_t market, int16_t request, void* area,
                          int32_t count, int64_t zero1, int64_t zero2, uint8_t flag, void* extra) {
  return Forward(false, code, market, request, area, count, zero1, zero2, flag, extra);
}

// Differs from HostCallbackEntry only in the flag, which is logged and lets MarketData apply its
// kernel-callback fault.
int32_t KernelCallback(const char* code, uint16_t market, int16_t request, void* area,
                       int32_t count, int64_t zero1, int64_t zero2, uint8_t flag, void* extra) {
  return Forward(true, code, market, request, area, count, zero1, zero2, flag, extra);
}

}  // namespace qorvex::host
