// Built only by the layer tests: one include, of the header VIREEL_PROBE_HEADER names, from a layer's include roots.
#include VIREEL_PROBE_HEADER
