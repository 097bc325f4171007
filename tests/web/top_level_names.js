// The client's scripts share the page's one scope: a name that two of them declare at top
// level is either an error when the page loads (const, let, class) or, worse, one function
// silently replacing another. Every script of web/ is read with acorn; each top-level name
// (and each name assigned to window) must belong to one script only.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const acorn = require('acorn');

const WEB = path.resolve(__dirname, '..', '..', 'web');

function patternNames(pattern, names) {
  if (!pattern) return;
  switch (pattern.type) {
    case 'Identifier': names.push(pattern.name); break;
    case 'ObjectPattern': for (const p of pattern.properties) patternNames(p.type === 'RestElement' ? p.argument : p.value, names); break;
    case 'ArrayPattern': for (const e of pattern.elements) patternNames(e, names); break;
    case 'RestElement': patternNames(pattern.argument, names); break;
    case 'AssignmentPattern': patternNames(pattern.left, names); break;
    default: break;
  }
}

// The names a script gives the page: its top-level declarations and `window.NAME = ...`
// anywhere in it.
function declaredNames(source, file) {
  const tree = acorn.parse(source, { ecmaVersion: 'latest', sourceType: 'script', locations: true, sourceFile: file });
  const names = [];
  for (const node of tree.body) {
    if (node.type === 'FunctionDeclaration' || node.type === 'ClassDeclaration') names.push(node.id.name);
    else if (node.type === 'VariableDeclaration') for (const d of node.declarations) patternNames(d.id, names);
  }
  const walk = (node) => {
    if (!node || typeof node.type !== 'string') return;
    if (node.type === 'AssignmentExpression' && node.left.type === 'MemberExpression' && !node.left.computed &&
        node.left.object.type === 'Identifier' && node.left.object.name === 'window') {
      names.push(node.left.property.name);
    }
    for (const key of Object.keys(node)) {
      const value = node[key];
      if (Array.isArray(value)) value.forEach(walk);
      else if (value && typeof value.type === 'string') walk(value);
    }
  };
  walk(tree);
  return names;
}

function duplicates(scripts) {
  const owners = new Map();
  const found = [];
  for (const [file, source] of scripts) {
    for (const name of new Set(declaredNames(source, file))) {
      if (owners.has(name)) found.push(name + ': ' + owners.get(name) + ' and ' + file);
      else owners.set(name, file);
    }
  }
  return found;
}

test('the reading finds the names that collide', () => {
  const cases = [
    [['function el() {}', 'function el() {}'], ['el: a.js and b.js']],
    [['const { toast, menu: [first] } = x;', 'let first;'], ['first: a.js and b.js']],
    [['class Panel {}', '(function () { window.Panel = 1; })();'], ['Panel: a.js and b.js']],
    [['(function () { function el() {} const x = 1; })();', 'function el() {} const x = 2;'], []],
  ];
  for (const [sources, expected] of cases) {
    assert.deepEqual(duplicates(sources.map((s, i) => [['a.js', 'b.js'][i], s])), expected, sources.join(' | '));
  }
});

test('no two scripts of the client declare the same top-level name', () => {
  const scripts = fs.readdirSync(WEB).filter((f) => f.endsWith('.js')).sort()
    .map((f) => [f, fs.readFileSync(path.join(WEB, f), 'utf8')]);
  assert.ok(scripts.length >= 19, scripts.map(([f]) => f).join());
  assert.deepEqual(duplicates(scripts), []);
});
