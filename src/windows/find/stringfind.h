#pragma once

class App;

// One search step on the view chosen by previewContext.
void Stringfind(App& app);
