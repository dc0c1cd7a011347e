// The timeline's preview: over the track, at the pointer, the small picture
// the program took of the moment under it (80x50, drawn at 4:3 with its
// pixels kept sharp) and the pointer's time; past the furthest frame the
// time and the words that the run has not been there. The program says what
// to show (webHost.timelinePreview) as soon as it hears where the pointer
// is, and again when the run changes what shows there.
export function pagePreview(bar) {
    const box = document.createElement('div');
    box.id = 'preview';
    box.hidden = true;
    const canvas = document.createElement('canvas');
    const text = document.createElement('span');
    box.append(canvas, text);
    bar.append(box);
    const context = canvas.getContext('2d');
    let image = null;

    return {
        // null: none; else {at (track units), time, frame, picture: {width, height, rgb} or null, words}.
        show(state) {
            if (!state) {
                box.hidden = true;
                return;
            }
            const {picture} = state;
            if (picture) {
                if (!image || image.width !== picture.width || image.height !== picture.height) {
                    canvas.width = picture.width;
                    canvas.height = picture.height;
                    image = context.createImageData(picture.width, picture.height);
                }
                const data = image.data;
                for (let i = 0, j = 0; i < picture.rgb.length; i += 3, j += 4) {
                    data[j] = picture.rgb[i];
                    data[j + 1] = picture.rgb[i + 1];
                    data[j + 2] = picture.rgb[i + 2];
                    data[j + 3] = 255;
                }
                context.putImageData(image, 0, 0);
            }
            canvas.hidden = !picture;
            text.textContent = picture ? state.time : `${state.time}  ${state.words}`;
            box.hidden = false;
        },
        // Over the pointer at `fraction` of the track, kept inside the bar.
        place(trackBox, fraction) {
            const barBox = bar.getBoundingClientRect();
            const width = box.offsetWidth;
            const centre = trackBox.left - barBox.left + fraction * trackBox.width;
            box.style.left = `${Math.min(Math.max(centre - width / 2, 0), Math.max(0, barBox.width - width))}px`;
        },
        hide() { box.hidden = true; },
    };
}
