#pragma once

// Resource identifiers shared by quillara.rc and the sources.
#define IDI_APP_ICON 101
