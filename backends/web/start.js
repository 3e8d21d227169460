// The program starts once every face of the page has loaded: it measures its text as it lays
// out its window.
Module["preRun"] = [function() {
    addRunDependency("fonts");
    Shell.ready.then(function() { removeRunDependency("fonts"); });
}];
