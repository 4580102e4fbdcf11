#pragma once

namespace app {

// Puts the plugin manager's language resources tab, the classifier and the LAN set-up pieces into
// the text analysis page's parts; once per process.
void installTextAnalysisParts();

}  // namespace app
