// Microsoft's wlocale.cpp as clang takes it: its definition of time_put<wchar_t>::id, a static
// member of a specialization, with the "template <>" that cl lets it leave out. Nothing else
// changes: the headers are read first, and the file's only use of the word is that definition.
#include <istream>
#include <locale>
#undef __PURE_APPDOMAIN_GLOBAL
#define __PURE_APPDOMAIN_GLOBAL template <>
#include <wlocale.cpp>
