// Visual Studio's COM support header, which wine lacks: what the host's UE.cpp takes from it is in
// these.
#pragma once
#include <Windows.h>
#include <ole2.h>
#include <oleauto.h>
