// The lines under the buttons: what the program prints (help, version, its
// stats), its error messages and the page's refusals, in order, and at the
// end a link that saves each file the run wrote.
export class PageMessages {
  #list;

  constructor(list) {
    this.#list = list;
  }

  // A line; className is 'output', 'error' or 'refused'.
  say(line, className) {
    const p = document.createElement('pre');
    p.className = className;
    p.textContent = line;
    this.#list.append(p);
  }

  // The files a run wrote (?trace=, ?wav=, ?screenshot=) live in the page's
  // memory (`fs`, the program's file system): each gets a link that saves
  // it. The data files the program brought are not the run's.
  offerFiles(fs, brought) {
    if (!fs) return;
    for (const name of fs.readdir('/')) {
      const path = '/' + name;
      if (brought.has(name) || !fs.isFile(fs.stat(path).mode)) continue;
      const a = document.createElement('a');
      a.href = URL.createObjectURL(new Blob([fs.readFile(path)]));
      a.download = name;
      a.textContent = `Save ${name}`;
      const p = document.createElement('pre');
      p.className = 'output';
      p.append(a);
      this.#list.append(p);
    }
  }
}
