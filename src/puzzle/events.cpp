// The event bits of a frame.
#include "puzzle/events.h"

int rule_events;
int event_chain;

void clear_rule_events(void)
{
    rule_events = 0;
    event_chain = 0;
}
