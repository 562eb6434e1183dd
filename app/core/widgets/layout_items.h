#pragma once

class QLayout;

// Takes every item out of `layout` before it is filled afresh. Its widgets are hidden at once and
// deleted later, since one of them may be running the slot that asked for the rebuild (a card's
// button, say).
void discardLayoutItems(QLayout *layout);
