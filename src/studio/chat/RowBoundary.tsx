// Failures while drawing: one row that cannot be drawn is replaced by a short line; a
// failure of the whole panel offers to show the chat again.
import { Component, type ReactNode } from 'react';

interface State {
  failed: boolean;
}

export class RowBoundary extends Component<{ fallback: ReactNode; children: ReactNode }, State> {
  state: State = { failed: false };
  static getDerivedStateFromError(): State {
    return { failed: true };
  }
  componentDidCatch(error: unknown) {
    console.warn('[chat] a row could not be drawn', error);
  }
  render() {
    return this.state.failed ? this.props.fallback : this.props.children;
  }
}

export class PanelBoundary extends Component<{ fallback: (reset: () => void) => ReactNode; children: ReactNode }, State> {
  state: State = { failed: false };
  static getDerivedStateFromError(): State {
    return { failed: true };
  }
  componentDidCatch(error: unknown) {
    console.error('[chat] the chat panel could not be drawn', error);
  }
  render() {
    return this.state.failed ? this.props.fallback(() => this.setState({ failed: false })) : this.props.children;
  }
}
