// The headless runner under node sees the host's environment, as the native game does: the settings
// folder ($XDG_DATA_HOME, $HOME) and BARNGUARD_ASSETS come from it.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  for (var name in process.env) ENV[name] = process.env[name];
});
