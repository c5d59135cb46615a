// SPDX-License-Identifier: MIT
#pragma once

// Symbols of the shared library are hidden unless marked with TAVREL_EXPORT.
#if defined(_WIN32)
#if defined(TAVREL_BUILDING_LIBRARY)
#define TAVREL_EXPORT __declspec(dllexport)
#else
#define TAVREL_EXPORT __declspec(dllimport)
#endif
#else
#define TAVREL_EXPORT __attribute__((visibility("default")))
#endif
