// The text typed between two passes, kept the same way by every back end.
#pragma once

// For each back end's i_take_text: while off, text is dropped; switching empties what was kept.
void typed_text_take(int on);
// Each piece of typed text the back end's events bring (whole UTF-8
// characters): kept while taking text, as long as it fits whole in TYPED_TEXT_MAX bytes.
void typed_text_add(const char* text);
// 1 while a screen takes typed text (the headless platform's tests ask).
int typed_text_taken(void);
