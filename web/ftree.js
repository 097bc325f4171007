// The filter tree panel beside a list: the engine's tree of the list's saved filters, groups,
// categories, properties and hidden mark, and under it the list of the active picks. The
// engine keeps the picks on the open grid and narrows its rows by them, through every reload;
// the panel only shows the tree, sends the picks and has the grid query again. Catalog texts
// enter the page only through textContent.
'use strict';

// Nodes are indented this many pixels for each level.
const FTREE_INDENT = 14;

class FilterPanel {
  // element: where the panel is built; {send, grid, toast, menu} from the shell.
  constructor(element, args) {
    this.element = element;
    this.send = args.send;
    this.grid = args.grid;
    this.toast = args.toast || (() => {});
    this.menu = args.menu;
    this.branches = [];
    // Each pick: {kind, key, text, caption}.
    this.picks = [];
    this.multiple = false;
    this.open = new Set(['filter']);
    // The pick being dragged, and where from ("tree" or "list").
    this.drag = null;
    this.empty = true;
    this.build();
  }

  build() {
    const el = NuvGrid.el;
    this.root = el('div', 'ftree');
    this.treeBox = el('div', 'ftree-tree');
    this.listBox = el('div', 'ftree-list');
    this.listBox.title = 'Doppio clic per togliere un filtro; tasto destro per gli altri comandi';
    this.root.appendChild(this.treeBox);
    this.root.appendChild(el('div', 'ftree-head', 'Filtri attivi'));
    this.root.appendChild(this.listBox);
    this.element.appendChild(this.root);
    this.root.addEventListener('contextmenu', (e) => this.onContextMenu(e));
    // A node dropped on the list is picked; a pick dropped on the tree is taken away.
    this.dropZone(this.listBox, 'tree', (pick) => this.pick(pick));
    this.dropZone(this.treeBox, 'list', (pick) => this.unpick(pick));
  }

  dropZone(box, from, action) {
    box.addEventListener('dragover', (e) => {
      if (!this.drag || this.drag.from !== from) return;
      e.preventDefault();
      e.dataTransfer.dropEffect = 'move';
    });
    box.addEventListener('drop', (e) => {
      if (!this.drag || this.drag.from !== from) return;
      e.preventDefault();
      const pick = this.drag.pick;
      this.drag = null;
      action(pick);
    });
  }

  draggable(line, from, pick) {
    line.draggable = true;
    line.addEventListener('dragstart', (e) => {
      this.drag = { from, pick };
      e.dataTransfer.effectAllowed = 'move';
      e.dataTransfer.setData('text/plain', pick.text);
    });
    line.addEventListener('dragend', () => { this.drag = null; });
  }

  // Asks the engine for the tree and the grid's picks. A failure is told and the panel stays
  // as it was. Resolves when done; `empty` then says whether the tree has no branch.
  load() {
    return this.send({ cmd: 'filter_tree', grid: this.grid.grid }).then((r) => {
      this.branches = r.branches || [];
      const known = new Map(this.picks.map((p) => [FilterPanel.id(p), p]));
      this.picks = (r.picks || []).map((p) => known.get(FilterPanel.id(p)) || this.describe(p));
      this.empty = this.branches.length === 0;
      this.draw();
    }, (e) => {
      this.toast(NuvGrid.errorText(e), true);
    });
  }

  close() {
    this.drag = null;
    this.root.remove();
  }

  static id(pick) {
    return pick.kind + '\u0000' + pick.key;
  }

  // A pick with its node's text (found anywhere in its branch, else the key) and its
  // branch's caption (else the kind).
  describe(pick) {
    const branch = this.branches.find((b) => b.kind === pick.kind);
    let node = null;
    const find = (nodes) => {
      for (const n of nodes || []) {
        if (node) return;
        if (n.key === pick.key) node = n;
        else find(n.children);
      }
    };
    if (branch) find(branch.nodes);
    return { kind: pick.kind, key: pick.key, text: node ? node.text : pick.key, caption: branch ? branch.caption : pick.kind };
  }

  isPicked(kind, key) {
    return this.picks.some((p) => p.kind === kind && p.key === key);
  }

  // The picks in the list's order: by caption, then by text.
  sortedPicks() {
    return this.picks.slice().sort((a, b) => a.caption.localeCompare(b.caption) || a.text.localeCompare(b.text));
  }

  // ---- drawing ----

  // Drawn anew; the keyboard stays on the node it was on.
  draw() {
    const focused = document.activeElement;
    const onNode = focused && this.treeBox.contains(focused) && focused.classList.contains('ftree-node')
      ? [focused.dataset.kind, focused.dataset.key, focused.dataset.level] : null;
    this.drawTree();
    this.drawList();
    if (!onNode) return;
    const again = Array.from(this.treeBox.querySelectorAll('.ftree-node')).find((n) =>
      n.dataset.kind === onNode[0] && n.dataset.key === onNode[1] && n.dataset.level === onNode[2]);
    if (again) again.focus();
  }

  drawTree() {
    const el = NuvGrid.el;
    this.treeBox.textContent = '';
    for (const branch of this.branches) {
      const open = this.open.has(branch.kind);
      const line = el('div', 'ftree-branch', (open ? '▾ ' : '▸ ') + branch.caption);
      line.tabIndex = 0;
      line.dataset.kind = branch.kind;
      const toggle = () => {
        if (this.open.has(branch.kind)) this.open.delete(branch.kind);
        else this.open.add(branch.kind);
        this.drawTree();
        const again = this.treeBox.querySelector('.ftree-branch[data-kind="' + branch.kind + '"]');
        if (again) again.focus();
      };
      line.addEventListener('click', toggle);
      line.addEventListener('keydown', (e) => {
        if (e.key !== 'Enter' && e.key !== ' ') return;
        e.preventDefault();
        toggle();
      });
      this.treeBox.appendChild(line);
      if (!open) continue;
      const nodes = branch.nodes || [];
      if (!nodes.length) this.treeBox.appendChild(el('div', 'ftree-none', 'nessuno'));
      for (const node of nodes) this.drawNode(branch, node, 1);
    }
  }

  drawNode(branch, node, level) {
    const el = NuvGrid.el;
    const picked = this.isPicked(branch.kind, node.key);
    const line = el('div', picked ? 'ftree-node ftree-picked' : 'ftree-node');
    line.tabIndex = 0;
    line.dataset.kind = branch.kind;
    line.dataset.key = node.key;
    line.dataset.level = String(level);
    line.style.paddingLeft = (FTREE_INDENT * level) + 'px';
    if (picked) line.appendChild(el('span', 'ftree-mark', '● '));
    line.appendChild(document.createTextNode(node.text));
    line.title = picked ? 'Doppio clic per togliere il filtro' : 'Doppio clic per filtrare la lista';
    const pick = { kind: branch.kind, key: node.key, text: node.text, caption: branch.caption };
    const choose = () => (this.isPicked(pick.kind, pick.key) ? this.unpick(pick) : this.pick(pick));
    line.addEventListener('dblclick', choose);
    line.addEventListener('keydown', (e) => {
      if (e.key !== 'Enter') return;
      e.preventDefault();
      choose();
    });
    this.draggable(line, 'tree', pick);
    this.treeBox.appendChild(line);
    for (const child of node.children || []) this.drawNode(branch, child, level + 1);
  }

  drawList() {
    const el = NuvGrid.el;
    this.listBox.textContent = '';
    if (!this.picks.length) {
      this.listBox.appendChild(el('div', 'ftree-none', 'nessuno: tutte le righe'));
      return;
    }
    for (const pick of this.sortedPicks()) {
      const line = el('div', 'ftree-pick');
      line.tabIndex = 0;
      line.title = 'Doppio clic o Canc per togliere';
      line.appendChild(el('span', 'ftree-caption', pick.caption));
      line.appendChild(el('span', 'ftree-text', pick.text));
      line.nuvPick = pick;
      line.addEventListener('dblclick', () => this.unpick(pick));
      line.addEventListener('keydown', (e) => {
        if (e.key !== 'Delete' && e.key !== 'Enter') return;
        e.preventDefault();
        this.unpick(pick);
      });
      this.draggable(line, 'list', pick);
      this.listBox.appendChild(line);
    }
  }

  // ---- picking ----

  // With multiple selection the pick joins the others, without it it replaces them.
  pick(pick) {
    if (this.isPicked(pick.kind, pick.key)) return Promise.resolve(false);
    return this.apply(this.multiple ? this.picks.concat([pick]) : [pick]);
  }

  unpick(pick) {
    return this.apply(this.picks.filter((p) => p.kind !== pick.kind || p.key !== pick.key));
  }

  // The engine takes the new picks first: a refusal is told and nothing changes; taken, the
  // panel shows them and the grid queries again, its selection and sort kept.
  apply(picks) {
    const wire = picks.map((p) => ({ kind: p.kind, key: p.key }));
    return this.send({ cmd: 'set_tree_filter', grid: this.grid.grid, picks: wire }).then(() => {
      this.picks = picks;
      this.draw();
      return Promise.resolve(this.grid.requery()).then(() => true);
    }, (e) => {
      this.toast(NuvGrid.errorText(e), true);
      return false;
    });
  }

  // Turning multiple selection off keeps only the first pick in the list's order.
  toggleMultiple() {
    this.multiple = !this.multiple;
    if (this.multiple || this.picks.length <= 1) return Promise.resolve(true);
    return this.apply([this.sortedPicks()[0]]);
  }

  onContextMenu(e) {
    if (typeof this.menu !== 'function') return;
    e.preventDefault();
    const line = e.target.closest ? e.target.closest('.ftree-pick') : null;
    const pick = line && this.listBox.contains(line) ? line.nuvPick : null;
    const items = [['Aggiorna', () => this.load()]];
    if (this.picks.length) items.push(['Togli tutti', () => this.apply([])]);
    if (pick) items.push(['Togli ' + pick.text, () => this.unpick(pick)]);
    items.push([(this.multiple ? '✓ ' : '') + 'Selezione multipla', () => this.toggleMultiple()]);
    this.menu(e, items);
  }
}
