import { fireEvent, render } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { TabBar } from './TabBar';

describe('tab drag', () => {
  const setup = () => {
    const handlers = { onActivate: vi.fn(), onClose: vi.fn(), onMenu: vi.fn(), onReorder: vi.fn() };
    const view = render(<TabBar open={['a.gd', 'b.gd', 'c.gd']} active="a.gd" dirty={new Set()} {...handlers} />);
    const tab = (path: string) => view.container.querySelector(`[data-tab="${path}"]`)!;
    return { handlers, tab };
  };

  it('a shaky click under 5 px activates and moves nothing', () => {
    const { handlers, tab } = setup();
    fireEvent.pointerDown(tab('a.gd'), { button: 0, clientX: 10, clientY: 10 });
    fireEvent.pointerMove(tab('c.gd'), { clientX: 13, clientY: 12 });
    fireEvent.pointerUp(tab('a.gd'), { clientX: 13, clientY: 12 });
    fireEvent.click(tab('a.gd'));
    expect(handlers.onReorder).not.toHaveBeenCalled();
    expect(handlers.onActivate).toHaveBeenCalledWith('a.gd');
  });

  it('a drag past 5 px onto another tab reorders, and its closing click activates nothing', () => {
    const { handlers, tab } = setup();
    fireEvent.pointerDown(tab('a.gd'), { button: 0, clientX: 10, clientY: 10 });
    fireEvent.pointerMove(tab('b.gd'), { clientX: 60, clientY: 10 });
    expect(tab('a.gd').getAttribute('data-dragging')).toBe('true');
    fireEvent.pointerMove(tab('c.gd'), { clientX: 120, clientY: 10 });
    fireEvent.pointerUp(tab('c.gd'), { clientX: 120, clientY: 10 });
    fireEvent.click(tab('a.gd'));
    expect(handlers.onReorder).toHaveBeenCalledExactlyOnceWith('a.gd', 'c.gd');
    expect(handlers.onActivate).not.toHaveBeenCalled();
    expect(tab('a.gd').hasAttribute('data-dragging')).toBe(false);
  });

  it('a drag cancelled by the system or dropped on itself reorders nothing', () => {
    const { handlers, tab } = setup();
    fireEvent.pointerDown(tab('a.gd'), { button: 0, clientX: 10, clientY: 10 });
    fireEvent.pointerMove(tab('c.gd'), { clientX: 120, clientY: 10 });
    fireEvent.pointerCancel(tab('c.gd'));
    fireEvent.pointerDown(tab('b.gd'), { button: 0, clientX: 60, clientY: 10 });
    fireEvent.pointerMove(tab('b.gd'), { clientX: 70, clientY: 10 });
    fireEvent.pointerUp(tab('b.gd'), { clientX: 70, clientY: 10 });
    expect(handlers.onReorder).not.toHaveBeenCalled();
  });
});
