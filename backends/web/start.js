// The program starts once every face of the page has loaded: it measures its text as it lays
// out its window.
Module["preRun"] = [function() {
    addRunDependency("fonts");
    Shell.ready.then(function() { removeRunDependency("fonts"); });
}];
// The page goes on once main has returned: nothing is thrown to end it.
Module["quit"] = function() {};
