// The knowledge base screens against fake gateways: the page and its detail view, the form, the
// import with its consent, the file list and the conflicts.
#include <gtest/gtest.h>
