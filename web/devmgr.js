// The device manager's lists. This client shows each list as a plain grid of its table;
// the lists' own editors come with the device manager's module.
'use strict';

const DM_LISTS = new Set(['tag', 'tag_routing', 'tag_schedule']);

function openDevMgr(args) {
  const grid = new NuvGrid(args.pane, {
    send: args.send,
    table: args.name,
    title: args.caption,
    onError: (message) => args.toast(message, true),
  });
  return grid.open().then(() => grid, () => {
    grid.close();
    return null;
  });
}
