#pragma once

#include <QtGlobal>

// Plugins build with hidden symbols; only their registration entry and what the tests reach is
// exported.
#define QUILLARA_PLUGIN_EXPORT Q_DECL_EXPORT
