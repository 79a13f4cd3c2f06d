#include "host/scripted_library.h"

namespace qorvex::host {

int32_t ScriptedLibrary::Answer(Request& request) {
  const std::lock_guard lock(answering);
  LoggedRequest entry;
  // The extra data is copied before answering, as the library handed it over.
  data.Describe(request, entry);
  const int32_t result = customHandler ? customHandler(request)
                         : Source() || AnsweringFrom::Current() ? Library::Answer(request)
                                       : data.Answer(request);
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

}  // namespace qorvex::host
