/*
 * Marks engine symbols exported when building the engine, imported otherwise.
 */
#pragma once

#include <QtGlobal>

#if defined(QUILLARA_ENGINE_BUILD)
#define QUILLARA_ENGINE_EXPORT Q_DECL_EXPORT
#else
#define QUILLARA_ENGINE_EXPORT Q_DECL_IMPORT
#endif
