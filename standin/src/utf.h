// UTF-8 and UTF-16 conversion for the stand-in; invalid input becomes U+FFFD.
#pragma once

#include <arkapi/api.h>

#include <string>
#include <string_view>

namespace standin {

FCharString Utf8ToWide(std::string_view utf8);
std::string WideToUtf8(FCharView wide);

}  // namespace standin
