// Visibility of the stand-in's control side, which tests and the simulated server reach.
#pragma once

#if defined(STANDIN_STATIC)
// Linked into the program itself: the game program the real host runs in (cmake/arkapi-host/).
#define STANDIN_EXPORT
#elif defined(_WIN32)
#if defined(ARKAPI_BUILDING_HOST)
#define STANDIN_EXPORT __declspec(dllexport)
#else
#define STANDIN_EXPORT __declspec(dllimport)
#endif
#else
#define STANDIN_EXPORT __attribute__((visibility("default")))
#endif
