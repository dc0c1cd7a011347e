// The inspector's panel, beside the picture (under it on a narrow screen):
// drawn from the frame's inspection as the program hands it over, the JSON
// --inspect writes (the README's "Inspecting a frame"). The frame's number
// and start address, the palette as a grid of swatches (changed entries
// marked; a tap or click chooses one, whose pixels are lit over the picture,
// and tells its values), the frame's time, the music, and the registers by
// unit with their fields, changes marked. Tabs above switch to a plane of
// video memory or the beam diagram, each a picture the program makes from
// the same inspection, shown pixel for pixel. The button and F2 open and
// close it.

// The views, in the order of host/core/probe_views.h: the program is told a tab by its place.
const VIEWS = ['palette, registers', 'plane 0', 'plane 1', 'plane 2', 'plane 3', 'beam'];

export function pageInspector() {
    const $ = id => document.getElementById(id);
    const panel = $('inspector');
    const button = $('inspect');
    const lit = $('lit');
    const stage = $('stage');
    const screen = $('screen');
    let actions = {open() {}, choose() {}, view() {}};
    let chosen = -1;
    let shown = null;
    let view = 0;
    // The view's picture and what it says, kept across the panel's redraws.
    const picture = document.createElement('canvas');
    picture.id = 'inspector-picture';
    picture.className = 'view-picture';
    const caption = document.createElement('p');
    const legend = document.createElement('p');
    legend.className = 'legend';

    const el = (tag, props = {}, ...children) => {
        const e = document.createElement(tag);
        Object.assign(e, props);
        e.append(...children);
        return e;
    };
    const hex = (v, n = 2) => v.toString(16).toUpperCase().padStart(n, '0');
    const ms = us => (us / 1000).toFixed(2);

    function palette(json) {
        const grid = el('div', {className: 'palette'});
        for (const entry of json.palette) {
            const [r, g, b] = entry.rgb8;
            const s = el('button', {type: 'button', className: 'swatch'});
            s.dataset.index = entry.index;
            s.style.background = `rgb(${r},${g},${b})`;
            s.classList.toggle('changed', entry.changed);
            s.classList.toggle('chosen', entry.index === chosen);
            s.setAttribute('aria-label', `entry ${entry.index}`);
            grid.append(s);
        }
        return grid;
    }

    function entryLine(json) {
        if (chosen < 0)
            return el(
                'p', {className: 'entry'},
                json.changes_marked ? 'Choose an entry; marked: changed.' : 'Choose an entry.');
        const e = json.palette[chosen];
        return el(
            'p', {className: 'entry'},
            `entry ${chosen}: 6-bit ${e.rgb6.map(v => hex(v)).join(' ')}, 8-bit #${e.rgb8.map(v => hex(v)).join('')}` +
                (e.changed ? ' (changed)' : ''));
    }

    function time(json) {
        const t = json.time;
        if (!t) return el('p', {className: 'none'}, 'time: from the next frame on');
        const parts = [
            ['work', t.work_us], ['interrupts', t.interrupts_us], ['polls', t.polls_us], ['idle', t.idle_us],
            ['key wait', t.key_wait_us]
        ];
        const bar = el('div', {className: 'time-bar'});
        for (const [name, us] of parts) {
            const part = el('span', {className: `time-${name.replace(' ', '-')}`, title: `${name} ${ms(us)} ms`});
            part.style.width = `${t.frame_us > 0 ? (100 * us) / t.frame_us : 0}%`;
            bar.append(part);
        }
        return el(
            'div', {}, el('h3', {}, `time: ${ms(t.frame_us)} ms`), bar,
            el('p', {}, parts.map(([name, us]) => `${name} ${ms(us)}`).join(', ')));
    }

    function music(json) {
        const m = json.music;
        if (!m) return el('p', {className: 'none'}, 'music: none playing');
        const rows = m.channels.map(
            (c, i) =>
                el('tr', {}, el('td', {}, String(i + 1)), el('td', {}, c.note || '---'),
                   el('td', {}, String(c.instrument)), el('td', {}, String(c.volume))));
        return el(
            'div', {}, el('h3', {}, 'music'),
            el('p', {className: 'music-place'},
               `order ${m.order}, pattern ${m.pattern}, row ${m.row}, speed ${m.speed}, tempo ${m.tempo}`),
            el('table', {}, el('tr', {}, ...['ch', 'note', 'ins', 'vol'].map(h => el('th', {}, h))), ...rows));
    }

    function registers(json) {
        return json.registers.map(unit => {
            const rows = unit.registers.map(r => {
                const fields = r.fields.map(f => `${f.name} ${f.meaning || f.value}`).join(', ');
                const row =
                    el('tr', {}, el('td', {}, `${hex(r.index)}h`), el('td', {}, r.name),
                       el('td', {className: 'value'}, hex(r.value)), el('td', {className: 'fields'}, fields));
                row.classList.toggle('changed', r.changed);
                row.dataset.register = `${unit.unit}:${r.index}`;
                return row;
            });
            const derived = (unit.derived || []).map(d => {
                const row =
                    el('tr', {}, el('td', {}), el('td', {}, d.name), el('td', {className: 'value'}, String(d.value)),
                       el('td'));
                row.classList.toggle('changed', d.changed);
                return row;
            });
            return el(
                'details', {open: true}, el('summary', {}, `${unit.unit} ${unit.ports}`),
                el('table', {className: 'registers'}, ...rows, ...derived));
        });
    }

    function tabs() {
        const row = el('div', {className: 'tabs', role: 'tablist'});
        VIEWS.forEach((name, i) => {
            const tab = el('button', {type: 'button', className: 'tab'}, name);
            tab.dataset.view = String(i);
            tab.setAttribute('role', 'tab');
            tab.setAttribute('aria-selected', String(i === view));
            row.append(tab);
        });
        return row;
    }

    function draw(json) {
        shown = json;
        panel.dataset.frame = String(json.frame);
        panel.dataset.view = VIEWS[view];
        const shownView = view === 0 ? [palette(json), entryLine(json), time(json), music(json), ...registers(json)]
                                     : [caption, picture, legend];
        panel.replaceChildren(el('h2', {}, `frame ${json.frame}, start ${hex(json.start, 4)}h`), tabs(), ...shownView);
    }

    panel.addEventListener('click', e => {
        const tab = e.target.dataset && e.target.dataset.view;
        if (tab !== undefined) {
            view = Number(tab);
            actions.view(view);
            if (shown) draw(shown);
            return;
        }
        const index = e.target.dataset && e.target.dataset.index;
        if (index === undefined) return;
        chosen = Number(index) === chosen ? -1 : Number(index);
        actions.choose(chosen);
        if (shown) draw(shown);
    });
    button.addEventListener('click', () => actions.open(panel.hidden));

    // The lit pixels lie over the canvas, the same size and place.
    function placeLit() {
        const s = screen.getBoundingClientRect(), p = stage.getBoundingClientRect();
        Object.assign(
            lit.style,
            {left: `${s.left - p.left}px`, top: `${s.top - p.top}px`, width: `${s.width}px`, height: `${s.height}px`});
    }
    new ResizeObserver(placeLit).observe(screen);

    return {
        // actions: open(true or false), choose(entry or -1), view(its place in VIEWS).
        connect(a) { actions = a; },
        // The inspection of the frame shown, as JSON text; closed: null.
        show(json) {
            const open = json !== null;
            panel.hidden = !open;
            document.body.classList.toggle('inspecting', open);
            button.setAttribute('aria-pressed', String(open));
            if (!open) {
                chosen = -1;
                shown = null;
                panel.replaceChildren();
                return;
            }
            draw(JSON.parse(json));
        },
        // The view's picture (RGB bytes) and its caption, whose lines after
        // the first are the legend's units and colours ("unit\t#rrggbb"); null
        // for the palette's view.
        picture(rgb, width, height, text) {
            if (!rgb) return;
            picture.width = width;
            picture.height = height;
            const image = picture.getContext('2d').createImageData(width, height);
            for (let i = 0, o = 0; i < rgb.length; i += 3, o += 4) {
                image.data[o] = rgb[i];
                image.data[o + 1] = rgb[i + 1];
                image.data[o + 2] = rgb[i + 2];
                image.data[o + 3] = 255;
            }
            picture.getContext('2d').putImageData(image, 0, 0);
            const [first, ...units] = text.split('\n');
            caption.textContent = first;
            legend.replaceChildren(...units.map(line => {
                const [unit, colour] = line.split('\t');
                const item = el('span', {}, unit);
                item.style.color = colour;
                return item;
            }));
        },
        // The pixels of the entry chosen (one byte a pixel), or null for none.
        lit(pixels, width, height) {
            if (!pixels) {
                lit.hidden = true;
                return;
            }
            lit.width = width;
            lit.height = height;
            const ctx = lit.getContext('2d');
            const image = ctx.createImageData(width, height);
            for (let i = 0; i < pixels.length; i++) {
                const at = i * 4;
                if (pixels[i]) image.data.set([255, 0, 255, 255], at);
                else image.data.set([0, 0, 0, 192], at);
            }
            ctx.putImageData(image, 0, 0);
            placeLit();
            lit.hidden = false;
        },
    };
}
