// The new-game box's placeholder types example prompts while the box is empty. It pauses
// while the box is off screen or the page is hidden; with reduced motion the first
// example stands still.
import { useEffect, useState, type RefObject } from 'react';
import { prefersReducedMotion } from '../../components/kit/overlay/presence';
import { delayOf, nextTyping, typedText, TYPING_START, type TypingState } from './composerRules';

/** Whether the element is on screen and the page visible; true where neither can be told. */
function useShown(target: RefObject<Element | null>): boolean {
  const [onScreen, setOnScreen] = useState(true);
  const [visible, setVisible] = useState(() => typeof document === 'undefined' || document.visibilityState !== 'hidden');
  useEffect(() => {
    const onVisibility = () => setVisible(document.visibilityState !== 'hidden');
    document.addEventListener('visibilitychange', onVisibility);
    const el = target.current;
    const observer =
      el && typeof IntersectionObserver === 'function'
        ? new IntersectionObserver((seen) => setOnScreen(seen.some((e) => e.isIntersecting)))
        : null;
    if (el) observer?.observe(el);
    return () => {
      document.removeEventListener('visibilitychange', onVisibility);
      observer?.disconnect();
    };
  }, [target]);
  return onScreen && visible;
}

export function useTypingPlaceholder(opts: {
  target: RefObject<Element | null>;
  active: boolean;
  prefix: string;
  examples: readonly string[];
  fallback: string;
}): string {
  const { target, active, prefix, examples, fallback } = opts;
  const shown = useShown(target);
  const still = prefersReducedMotion();
  const [state, setState] = useState<TypingState>(TYPING_START);
  const animate = active && shown && !still && examples.length > 0;
  useEffect(() => {
    if (!animate) return;
    let current = state;
    let timer: ReturnType<typeof setTimeout>;
    const step = () => {
      timer = setTimeout(() => {
        current = nextTyping(current, examples);
        setState(current);
        step();
      }, delayOf(current));
    };
    step();
    return () => clearTimeout(timer);
    // The running state lives in the loop; a pause resumes from where it stopped.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [animate, examples]);
  if (!examples.length) return fallback;
  if (still) return prefix + examples[0];
  return typedText(state, prefix, examples);
}
