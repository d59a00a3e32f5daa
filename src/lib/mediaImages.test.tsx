import { render } from '@testing-library/react';
import { InitialAvatar } from '../components/kit/Avatar';
import { clearRecordedMediaImages, isRecordedMediaImage, recordMediaImages } from './mediaImages';

function picture(attrs: { src?: string; marked?: boolean; complete?: boolean; width?: number }): HTMLImageElement {
  const img = document.createElement('img');
  if (attrs.src) img.setAttribute('src', attrs.src);
  if (attrs.marked !== false) img.setAttribute('data-media-image', '');
  Object.defineProperty(img, 'complete', { value: attrs.complete ?? true });
  Object.defineProperty(img, 'naturalWidth', { value: attrs.width ?? 64 });
  return img;
}

afterEach(() => {
  clearRecordedMediaImages();
  document.body.replaceChildren();
});

describe('pictures the entry page painted', () => {
  test.each([
    ['a loaded marked picture', { src: '/media/a.png' }, '/media/a.png', true],
    ['asked by its absolute address', { src: '/media/a.png' }, `${location.origin}/media/a.png`, true],
    ['a picture without the mark', { src: '/media/a.png', marked: false }, '/media/a.png', false],
    ['a picture still loading', { src: '/media/a.png', complete: false }, '/media/a.png', false],
    ['a broken picture', { src: '/media/a.png', width: 0 }, '/media/a.png', false],
    ['a marked picture without an address', {}, '', false],
    ['another address', { src: '/media/a.png' }, '/media/b.png', false],
  ])('%s', (_name, attrs, asked, expected) => {
    const root = document.createElement('div');
    root.append(picture(attrs));
    recordMediaImages(root);
    expect(isRecordedMediaImage(asked)).toBe(expected);
  });

  test('an avatar whose picture was painted shows it at once, without the initial first', () => {
    const root = document.createElement('div');
    root.append(picture({ src: '/media/ada.png' }));
    recordMediaImages(root);
    const painted = render(<InitialAvatar src="/media/ada.png" name="ada" />);
    expect(painted.container.textContent).toBe('');
    expect(painted.container.querySelector('img')!.className).not.toContain('opacity-0');
    const fresh = render(<InitialAvatar src="/media/other.png" name="ada" />);
    expect(fresh.container.textContent).toBe('A');
  });
});
