// A message that clears itself after a while (success texts stay 3 or 5 seconds).
import { useCallback, useEffect, useRef, useState } from 'react';

export function useFlash(): [string | null, (text: string | null, ms?: number) => void] {
  const [text, setText] = useState<string | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => () => void (timer.current && clearTimeout(timer.current)), []);
  const show = useCallback((next: string | null, ms?: number) => {
    if (timer.current) clearTimeout(timer.current);
    setText(next);
    if (next !== null && ms) timer.current = setTimeout(() => setText(null), ms);
  }, []);
  return [text, show];
}
