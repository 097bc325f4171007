// The filter tree panel beside a list. This client does not draw the tree yet: the panel
// asks the engine for it and reports that it has no content, so the shell keeps it hidden.
'use strict';

class FilterPanel {
  constructor(args) {
    this.send = args.send;
    this.grid = args.grid;
    this.host = args.host;
  }

  // Whether the panel has something to show.
  load() {
    return this.send({ cmd: 'filter_tree', grid: this.grid.grid }).then(() => false, () => false);
  }

  close() {
    this.host.textContent = '';
  }
}
